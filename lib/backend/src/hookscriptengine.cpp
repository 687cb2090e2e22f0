/*
 * Compiles one ScriptEngine variant and creates HookScriptEngine objects on the heap.
 */
#include "hookscriptengine.hpp"

#include "scriptengineimpl.hpp"

namespace zorv::backend {

// Explicit instantiation emits the template's member code here, so other sources can link to it
// without the implementation header.
template class ScriptEngine<JsAssembly, JsBend, JsBrep, JsCamLaser, JsCamUtil, JsDocumentGraph, JsGeometryUtil,
                            JsGraphNode, JsHttp, JsSharedData, JsTables, JsUtil, JsSettings>;

HookScriptEngine *createHookScriptEngine(bool useThreads, bool profileCalls, QObject *parent)
{
    return new HookScriptEngine(useThreads, profileCalls, {}, std::nullopt, parent);
}

} // namespace zorv::backend
