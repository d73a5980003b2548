// Placeholder until the engine lands; delete when rt_ sources exist.
