#pragma once
// What the kernel tells of a process: its peak memory, its CPU time and the
// processes it started. For the load runs, which watch the server program.
#include <QtGlobal>
#include <map>
#include <vector>

namespace server {

// Peak resident memory of a process (this one when pid is 0), in KiB.
qint64 PeakRssKb(qint64 pid = 0);
// CPU time a process has used so far (this one when pid is 0), in ms.
qint64 CpuMs(qint64 pid = 0);
// The running processes a process started (the server's hash workers).
std::vector<qint64> ChildPids(qint64 pid);
// CPU time of a process and of each of its children, by process id, in ms.
std::map<qint64, qint64> CpuMsOfTree(qint64 pid);

}  // namespace server
