#pragma once

// Registers the band and Visual EQ panels as the makers for their editor
// kinds, so CreateEQPanel gives hosts the right panel for an effect. The
// application calls it once at start; calling it again changes nothing.
void RegisterEQPanelMakers();
