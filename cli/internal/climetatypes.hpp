#pragma once

// Registers the front end's types that travel in queued signals, by the names that the
// signal signatures spell. Call once, in the main thread, before any other thread starts.
void registerCliMetaTypes();
