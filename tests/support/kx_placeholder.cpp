// Placeholder until the driver test support lands.
