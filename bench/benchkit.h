// Timing helpers the bench's figures share: medians of wall-clock runs.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class clsBMDB;

namespace bench {

double Median(std::vector<double> v);
// Milliseconds of one run of f.
double Time(const std::function<void()>& f);
// Copies a data file; a copy that did not happen ends the bench (throws):
// every figure after it would measure a missing or stale file.
void CopyFile(const QString& from, const QString& to);

// The figures, one area each.
// goal: the ratio to the raw reads each build must stay within (0: none).
void BenchMaps(clsBMDB& db, const char* title, double goal = 0);
void BenchSave(clsBMDB& db);
void BenchStartup(const QString& file);
// The start-up figure's baseline: `bmbench --bare-window` shows a bare window.
int BareWindow(int argc, char** argv);
void BenchClockTick(int runs);
// `bmbench --ticks-on-x N`: the clock's figures in the window on X.
int TicksOnXChild(int argc, char** argv);
void BenchServerLoad();
void BenchServerChat();

}  // namespace bench
