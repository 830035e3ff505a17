#pragma once
// Password hashes made and checked in worker processes of their own.
//
// Argon2id maps and unmaps its 19 MiB for every hash; threads of one process
// hashing at once queue on that process's memory map (page faults, unmaps
// whose TLB shoot-downs also stop the event-loop thread). A single-threaded
// worker process per hashing thread has a memory map of its own, so the
// checks scale with the cores and leave the event loop alone. Each worker
// keeps its hash's memory from one hash to the next (server/hashmemory.h).
//
// The worker is the server's own program started with `--hash-worker`; it
// reads requests on its standard input and answers on its standard output
// (one socket pair for both), a small length-prefixed format. Passwords go
// only through that socket. A worker that dies or answers what makes no
// sense is replaced once and the request asked again; when that fails too,
// the hash is made in the calling thread: slower, never a different answer.
#include "server/passwords.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <vector>

namespace server {

// The worker's side: answers requests on inFd/outFd until the other end
// closes. Gives the process's exit code.
int RunHashWorker(int inFd, int outFd);

class HashWorkers {
public:
    // program: the server program to start workers from; empty hashes every
    // request in the calling thread. workers: how many at most, one
    // for each thread that may ask at the same time.
    HashWorkers(QString program, int workers);
    ~HashWorkers();
    HashWorkers(const HashWorkers&) = delete;
    HashWorkers& operator=(const HashWorkers&) = delete;

    bool UsesWorkers() const { return !program_.isEmpty(); }
    // Safe to call from several threads at once.
    QString Hash(const QString& password, const HashCost& cost);
    bool Verify(const QString& stored, const QString& password);

    struct Counts {
        long long byWorker = 0;  // answered by a worker
        long long failures = 0;  // tries that failed: no worker, no answer or nonsense
        long long inThread = 0;  // made in the calling thread after both tries failed
    };
    Counts Tally() const;
    // The workers running now (for tests and the log).
    std::vector<pid_t> Running() const;
    // Called while a request goes to a worker: after its length went out
    // (whole false), then after all of it, before the answer is read. Tests
    // end the worker there.
    void SetDuringRequest(std::function<void(pid_t, bool whole)> hook) { duringRequest_ = std::move(hook); }
    // Told, from the asking thread, when a worker cannot be started or gives
    // no valid answer: at most one line every ten seconds, with the counts.
    // Set before the first request.
    void SetReport(std::function<void(const QString&)> report) { report_ = std::move(report); }

private:
    struct Worker;
    std::unique_ptr<Worker> Take();
    void Give(std::unique_ptr<Worker> w);
    // The answer's payload to a request, from the worker or a replacement;
    // empty when both failed.
    QByteArray Ask(char op, const QByteArray& fields);
    bool Start(Worker& w);
    void Stop(Worker& w);
    void Report(const QString& what);

    const QString program_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Worker>> idle_;
    std::vector<pid_t> running_;
    std::function<void(pid_t, bool)> duringRequest_;
    std::function<void(const QString&)> report_;
    std::atomic<long long> lastReportNs_{0};  // on the steady clock; 0 none yet
    std::atomic<long long> byWorker_{0}, failures_{0}, inThread_{0};
};

}  // namespace server
