#pragma once

#include "scripting/jsbase.hpp"

#include <QVariant>

namespace zorv::backend {

// The script object zorv.geo.util: geometry utilities and scenes.
class JsGeometryUtil : public JsBase<JsGeometryUtil>
{
    W_OBJECT(JsGeometryUtil)

public:
    static constexpr std::string_view scriptName = "geo.util";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // Work on other threads only when the program runs with threads.
    bool useThreads = false;

    // The script functions, in their meta-object order.
    QVariant createScene(QVariant sceneData);
    W_INVOKABLE(createScene)
    QVariant serializeScene(QVariant scene);
    W_INVOKABLE(serializeScene)
    QVariant addInnerOuterPolygonsToScene(QVariant scene, QVariant innerOuterPolygons, QVariant style);
    W_INVOKABLE(addInnerOuterPolygonsToScene)
    QVariant addPolygonsToScene(QVariant scene, QVariant polygons, QVariant style);
    W_INVOKABLE(addPolygonsToScene)
    QVariant addSegmentsToScene(QVariant scene, QVariant segments, QVariant style);
    W_INVOKABLE(addSegmentsToScene)
    QVariant addBendLinesToScene(QVariant scene, QVariant labels, QVariant bendLines, QVariant objectDatas);
    W_INVOKABLE(addBendLinesToScene)
    QVariant addLabelsToScene(QVariant scene, QVariant labels);
    W_INVOKABLE(addLabelsToScene)
    QVariant combineScenes(QVariant scenes);
    W_INVOKABLE(combineScenes)
    QVariant outerPolygon(QVariant iop);
    W_INVOKABLE(outerPolygon)
    QVariant innerPolygons(QVariant iop);
    W_INVOKABLE(innerPolygons)
    QVariant circumference(QVariant geometricObject);
    W_INVOKABLE(circumference)
    QVariant pathLength(QVariant path);
    W_INVOKABLE(pathLength)
    QVariant volume(QVariant object);
    W_INVOKABLE(volume)
    QVariant boundingBox2d(QVariant geometricObject);
    W_INVOKABLE(boundingBox2d)
    QVariant boundingBox3d(QVariant geometricObject);
    W_INVOKABLE(boundingBox3d)
    QVariant isIsomorphic(QVariant first, QVariant second);
    W_INVOKABLE(isIsomorphic)
    QVariant createCoordinateSystem(QVariant origin, QVariant xAxis, QVariant yAxis);
    W_INVOKABLE(createCoordinateSystem)
    QVariant applyCoordinateSystem(QVariant parentCs, QVariant childCs);
    W_INVOKABLE(applyCoordinateSystem)
    QVariant invertCoordinateSystem(QVariant coordinateSystem);
    W_INVOKABLE(invertCoordinateSystem)
    QVariant toProjectiveTransformationMatrix(QVariant coordinateSystem);
    W_INVOKABLE(toProjectiveTransformationMatrix)
    QVariant createLayered(QVariant inputData);
    W_INVOKABLE(createLayered)
    QVariant layers(QVariant layered);
    W_INVOKABLE(layers)
    QVariant layersToScene(QVariant layered, QVariant layerDescriptors, QVariant sceneStyle);
    W_INVOKABLE(layersToScene)
    QVariant addLayersToScene(QVariant scene, QVariant layered, QVariant layerDescriptors, QVariant sceneStyle);
    W_INVOKABLE(addLayersToScene)
    QVariant layerDescriptorWithNumber(QVariant layered, QVariant layerNumber);
    W_INVOKABLE(layerDescriptorWithNumber)
    QVariant isLayerEmpty(QVariant layered, QVariant layerDescriptor);
    W_INVOKABLE(isLayerEmpty)
    QVariant extractInnerOuterPolygon(QVariant layered);
    W_INVOKABLE(extractInnerOuterPolygon)
    QVariant createLayeredExtraData(QVariant inputData);
    W_INVOKABLE(createLayeredExtraData)
    QVariant layerPaths(QVariant layered, QVariant layerDescriptor);
    W_INVOKABLE(layerPaths)
    QVariant renderScene(QVariant scene, QVariant fileType, QVariant renderSettings);
    W_INVOKABLE(renderScene)
    QVariant rotationMatrix(QVariant u, QVariant v);
    W_INVOKABLE(rotationMatrix)
    QVariant dump(QVariant innerOuterPolygon);
    W_INVOKABLE(dump)
    QVariant createIop(QVariant segments);
    W_INVOKABLE(createIop)
    QVariant isCircle(QVariant polygon);
    W_INVOKABLE(isCircle)
    QVariant circleRadius(QVariant polygon);
    W_INVOKABLE(circleRadius)
    QVariant circleCenter(QVariant polygon);
    W_INVOKABLE(circleCenter)
    QVariant centroid(QVariant polygon);
    W_INVOKABLE(centroid)
    QVariant sceneSegments(QVariant scene);
    W_INVOKABLE(sceneSegments)
    QVariant sceneSegmentsWithStyle(QVariant scene, QVariant styleFilter);
    W_INVOKABLE(sceneSegmentsWithStyle)
    QVariant tsp(QVariant points);
    W_INVOKABLE(tsp)
    QVariant asyncShadow(QVariant assembly, QVariant camera);
    W_INVOKABLE(asyncShadow)
    QVariant polygonSegments(QVariant polygon);
    W_INVOKABLE(polygonSegments)
    QVariant transformIop(QVariant iop, QVariant transformation);
    W_INVOKABLE(transformIop)
    QVariant pathsIsomorphic(QVariant lhs, QVariant rhs, QVariant tol);
    W_INVOKABLE(pathsIsomorphic)
};

} // namespace zorv::backend
