// Start-up of the toolkit side: the stand-in for the platform's application main.
#pragma once

// Creates the Qt application, loads the window form, creates the window
// controller (VelmoraTuner) and the window delegate (VelmoraDelegate), sets
// the controller's four control fields, sends it awakeFromNib and runs the
// event loop. Its result is main's. In practice the process ends through the
// delegate or the audio alert, not by returning.
int applicationMain(int argc, char** argv);
