// One reset of every process-wide record the program and the test support keep,
// back to what a new process starts with, run before every test of every test
// binary: order independence lives here, not in each fixture.
//
// The core's records (question bank and key, study state, exam sheet, done
// table, settings, answer boxes and cursor, exam clock and report, mistakes,
// answer memory, topics and topic training, today's exam), the file seam and
// failed saves; the platform's (the device control: pauses, virtual clock,
// timers, message boxes, random queue; the headless device, or the Qt
// platform's posted quit, option file and its set-aside state); and the
// records of the support files linked into the binary.
#pragma once

void ResetProcessRecords();

// The platform's half of the reset: one definition for each platform the
// test binaries run on.
void ResetPlatformRecords();

// A support file that keeps records of its own (a recording window procedure,
// a dialog's message log) adds their reset here, at static initialisation.
struct TestRecords {
  explicit TestRecords(void (*reset)());
};
