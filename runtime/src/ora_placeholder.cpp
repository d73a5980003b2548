// Placeholder until the dialect lands; delete when ora_ sources exist.
