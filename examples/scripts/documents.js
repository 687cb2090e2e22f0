// examples/scripts/documents.js: a job card as PDF and HTML. A document is a list of rows; a
// row a list of items whose widths (in twelfths of the page width) add up to at most 12.
import {argumentsOf, outputFolder} from "./files.js";
import {importStep} from "./inputs.js";

export const text = (width, t, alignment) => ({type: "paragraph", content: {width: width, text: t, alignment: alignment}});
export const cell = (t, alignment) => ({text: t, alignment: alignment});

// The rows of a job card: a heading, a table, the part's picture and a Code 128 barcode.
export function jobCard(assembly, title, count, code) {
    const picture = zorv.geo.assembly.renderIntoPng(assembly, zorv.geo.assembly.computeDefaultCamera(assembly));
    return [
        [{type: "heading", content: {level: 1, text: title}}],
        [{type: "table", content: {width: 8, columnWidths: [60, 40], alignment: "left",
                                   columnHeaders: [cell("Part", "left"), cell("Pieces", "right")],
                                   rows: [[cell(zorv.geo.assembly.name(assembly), "left"), cell(String(count), "right")]]}},
         {type: "barcode", content: {width: 4, text: code, alignment: "right"}}],
        [{type: "separator", content: {}}],
        [{type: "image", content: {width: 6, type: "png", uuid: "part", data: picture, alignment: "center"}},
         text(6, "Deburr all edges.", "left")],
    ];
}

// Arguments: the output folder.
export function run(...given) {
    const [out] = argumentsOf(given);
    zorv.graphManipulator.clear();
    const bracket = importStep("tests/data/step/openamr_MMP.03.00.00.003_Motor_bracket.STEP").vertices[0];
    const rows = jobCard(zorv.node.inputAssembly(bracket), "Job card 4711", 20, "JOB-4711");
    rows.push([{type: "pageBreak", content: {}}], [text(12, "Second page", "center")]);
    const {write, written} = outputFolder(out);
    write("card.pdf", zorv.documentCreator.renderIntoPdf(rows, {orientation: "portrait"}));
    write("card.html", zorv.documentCreator.renderIntoHtml(rows, {orientation: "landscape"}));
    return {rows: rows.length, written: written};
}
