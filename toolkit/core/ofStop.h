#pragma once
// Asking the program to end. SIGINT, SIGTERM and a window close ask for it; the
// frame loop then ends, and long loads give up between steps so that the
// program ends promptly even before its first frame. While no frame runs, the
// window installs a check that notices a close still waiting in its queue.

// Safe to call from a signal handler.
void ofRequestStop();
// True once a stop was asked for; runs the installed check if none was yet.
bool ofStopRequested();
// The check ofStopRequested runs, or null for none; main thread only.
void ofSetStopCheck(bool (*check)());
// Forgets an earlier request (a new run of the frame loop, tests).
void ofClearStopRequest();
