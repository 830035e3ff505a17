/*
 * Reads Linux's /proc files to tell the peak resident memory, CPU time and child processes of a
 * process, with pid 0 meaning this one. StatFields splits a stat line once for CpuMs and
 * ChildPids, and CpuMsOfTree joins them by process id. A process that is gone or cannot be read
 * gives 0 or an empty list, not an error.
 */
#include "bench/load/procstat.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <unistd.h>

namespace server {
namespace {

// The fields of /proc/<pid>/stat after the program's name, which may hold
// blanks; empty when the process is gone.
QList<QByteArray> StatFields(qint64 pid) {
    QFile f(pid ? QStringLiteral("/proc/%1/stat").arg(pid) : QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray stat = f.readAll();
    // The name sits in parentheses and may itself hold ')' or blanks, so the cut follows the last
    // ')' and its space; index 0 is then the state, 1 the parent's pid, 11 and 12 user and system
    // ticks.
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ');
}

}  // namespace

qint64 PeakRssKb(qint64 pid) {
    QFile f(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

qint64 CpuMs(qint64 pid) {
    const QList<QByteArray> after = StatFields(pid);
    if (after.size() < 13) return 0;
    const long ticks = sysconf(_SC_CLK_TCK);
    // Multiplying before dividing keeps precision: 250 user plus 50 system ticks at 100 per second
    // give 3000 ms.
    return ticks > 0 ? (after[11].toLongLong() + after[12].toLongLong()) * 1000 / ticks : 0;
}

std::vector<qint64> ChildPids(qint64 pid) {
    std::vector<qint64> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 child = entry.toLongLong(&isPid);
        if (!isPid) continue;
        const QList<QByteArray> after = StatFields(child);
        if (after.size() > 1 && after[1].toLongLong() == pid) out.push_back(child);
    }
    return out;
}

std::map<qint64, qint64> CpuMsOfTree(qint64 pid) {
    // The process itself is in the map beside its children.
    std::map<qint64, qint64> out{{pid, CpuMs(pid)}};
    for (qint64 child : ChildPids(pid)) out[child] = CpuMs(child);
    return out;
}

}  // namespace server
