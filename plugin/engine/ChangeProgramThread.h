#pragma once
// The program-change worker: loads the programs that MIDI program changes request from
// the bank "Midi Programs", off the real-time thread.
//
// Run by the plug-in object's worker thread when the MIDI intake has raised programThreadBusy
// (the audio callback produces nothing of its own meanwhile). The worker serves the
// latest value of programRequest until it stops changing, applies each preset from the
// bank's in-memory entry (no file is read), then lowers the flag. It allocates and
// applies parameters; it never waits for the audio callback.

// plugin is the plug-in object (QLZarOvodiv); null returns at once. True when the
// worker's last lowering of programThreadBusy succeeded.
bool ChangeProgramThread(void* plugin);


