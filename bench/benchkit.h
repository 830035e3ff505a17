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

// The figures, one area each.
void BenchMaps(clsBMDB& db, const char* title);
void BenchSave(clsBMDB& db);
void BenchStartup(const QString& file);
// The start-up figure's baseline: `bmbench --bare-window` shows a bare window.
int BareWindow(int argc, char** argv);
void BenchClockTick(int runs);
void BenchServerLoad();

}  // namespace bench
