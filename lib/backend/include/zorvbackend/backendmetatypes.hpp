#pragma once

namespace zorv::backend {

// Registers the backend's types that travel in queued signals, by the names that the
// signal signatures use. Call once, in the main thread, before any other thread starts.
void registerMetaTypes();

} // namespace zorv::backend
