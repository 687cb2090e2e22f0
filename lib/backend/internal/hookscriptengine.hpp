#pragma once

// The reduced engine in which the document graph handler runs the script library's hooks:
// only the script objects that answer questions about the graph, the tables and the
// geometry. A hook cannot change the graph, use the file system or ask the user.

#include "zorvbackend/scriptengine.hpp"

namespace zorv::backend {

using HookScriptEngine = ScriptEngine<JsAssembly, JsBend, JsBrep, JsCamLaser, JsCamUtil, JsDocumentGraph,
                                      JsGeometryUtil, JsGraphNode, JsHttp, JsSharedData, JsTables, JsUtil, JsSettings>;

extern template class ScriptEngine<JsAssembly, JsBend, JsBrep, JsCamLaser, JsCamUtil, JsDocumentGraph,
                                   JsGeometryUtil, JsGraphNode, JsHttp, JsSharedData, JsTables, JsUtil, JsSettings>;

// The engine as the handler creates it: no functions to profile, no program version.
[[nodiscard]] HookScriptEngine *createHookScriptEngine(bool useThreads, bool profileCalls, QObject *parent);

} // namespace zorv::backend
