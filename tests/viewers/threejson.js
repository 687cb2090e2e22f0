// Reads three.js JSON model text (format 3) with the JSONLoader of three 0.98, as older
// viewers do, and prints what it built as one JSON line: the vertices, per face its three
// vertex indices, its colour and its three vertex normals, and the text's own "edges".
// Usage: node threejson.js FILE
'use strict';
const fs = require('fs');
const THREE = require('three');

const json = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const {geometry} = new THREE.JSONLoader().parse(json);
console.log(JSON.stringify({
    vertices: geometry.vertices.map(v => [v.x, v.y, v.z]),
    faces: geometry.faces.map(f => ({
        corners: [f.a, f.b, f.c],
        color: f.color.getHex(),
        normals: f.vertexNormals.map(n => [n.x, n.y, n.z]),
    })),
    edges: json.edges,
}));
