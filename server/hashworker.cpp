#include "server/hashworker.h"

#include "server/hashmemory.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace server {

// Requests: u32 length, then the payload: an operation byte ('H' make a
// hash, 'V' verify), a u32 sequence number and the operation's fields:
//   H: u64 passes, u64 memory in bytes, the password (u32 length, bytes)
//   V: the stored form (u32 length, bytes), the password (u32 length, bytes)
// Answers: u32 length, then 'h' or 'v', the request's sequence number and
// the result: '1' and the stored form (u32 length, bytes) for a hash made,
// '1' for a password that matches, '0' for neither. Numbers big-endian.
namespace {
constexpr quint32 kMaxFrame = 64 * 1024;
// Only a worker that hangs reaches it: an answer takes a hash's time.
constexpr int kAnswerLimitMs = 60000;

void PutU32(QByteArray& b, quint32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.append(static_cast<char>((v >> shift) & 0xff));
}
void PutU64(QByteArray& b, quint64 v) {
    PutU32(b, static_cast<quint32>(v >> 32));
    PutU32(b, static_cast<quint32>(v & 0xffffffffu));
}
void PutBytes(QByteArray& b, const QByteArray& bytes) {
    PutU32(b, static_cast<quint32>(bytes.size()));
    b.append(bytes);
}
quint32 U32At(const char* p) {
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// Reads the fields of a payload in order; any read past its end fails.
struct FieldReader {
    const QByteArray& b;
    qsizetype pos = 0;
    bool ok = true;
    quint32 U32() {
        if (!ok || b.size() - pos < 4) return ok = false, 0;
        const quint32 v = U32At(b.constData() + pos);
        pos += 4;
        return v;
    }
    quint64 U64() {
        const quint64 high = U32();
        return (high << 32) | U32();
    }
    QByteArray Bytes() {
        const quint32 n = U32();
        if (!ok || static_cast<quint64>(b.size() - pos) < n) return ok = false, QByteArray();
        QByteArray out = b.mid(pos, static_cast<qsizetype>(n));
        pos += static_cast<qsizetype>(n);
        return out;
    }
    bool AtEnd() const { return ok && pos == b.size(); }
};

void Wipe(QByteArray& b) {
    if (!b.isEmpty()) sodium_memzero(b.data(), static_cast<std::size_t>(b.size()));
}

// Whole reads and writes on a blocking descriptor; false at an end or error.
bool ReadFull(int fd, char* into, std::size_t n) {
    while (n > 0) {
        const ssize_t got = read(fd, into, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}
bool WriteFull(int fd, const char* from, std::size_t n, bool socket) {
    while (n > 0) {
        // On the server's side a worker that went away is an error here,
        // not SIGPIPE.
        const ssize_t put = socket ? send(fd, from, n, MSG_NOSIGNAL) : write(fd, from, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        from += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

// Reads with a limit on the whole wait, so that a worker that hangs cannot
// hang the login.
bool ReadFullBy(int fd, char* into, std::size_t n, std::chrono::steady_clock::time_point deadline) {
    while (n > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p = {fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        const ssize_t got = read(fd, into, n);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return false;
        into += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// The answer's result to a request, or nothing for a request that makes no
// sense (then the worker ends: its master is not this program).
std::optional<QByteArray> Answer(QByteArray& payload, char* op, quint32* seq) {
    if (payload.size() < 5) return std::nullopt;
    *op = payload.at(0);
    *seq = U32At(payload.constData() + 1);
    FieldReader in{payload, 5};
    QByteArray result;
    if (*op == 'H') {
        const quint64 passes = in.U64();
        const quint64 memory = in.U64();
        QByteArray password = in.Bytes();
        QByteArray stored;
        const auto bytes = static_cast<std::size_t>(memory);
        const bool wellFormed = in.AtEnd() && bytes == memory;
        if (wellFormed) stored = HashPasswordUtf8(password, {passes, bytes});
        Wipe(password);
        if (!wellFormed) return std::nullopt;
        if (stored.isEmpty()) {
            result = "0";
        } else {
            result = "1";
            PutBytes(result, stored);
        }
    } else if (*op == 'V') {
        const QByteArray stored = in.Bytes();
        QByteArray password = in.Bytes();
        const bool wellFormed = in.AtEnd();
        if (wellFormed) result = VerifyPasswordUtf8(stored, password) ? "1" : "0";
        Wipe(password);
        if (!wellFormed) return std::nullopt;
    } else {
        return std::nullopt;
    }
    return result;
}
}  // namespace

int RunHashWorker(int inFd, int outFd) {
    // Ctrl-C in a terminal reaches the whole process group; the server ends
    // its workers itself by closing their socket.
    std::signal(SIGINT, SIG_IGN);
    if (sodium_init() < 0) return 1;
    // The worker does nothing but hash: each hash finds its memory as the
    // last one left it, wiped.
    KeepHashMemory keep;
    for (;;) {
        char head[4];
        if (!ReadFull(inFd, head, sizeof head)) return 0;  // the server has gone
        const quint32 length = U32At(head);
        if (length > kMaxFrame) return 1;
        QByteArray payload(static_cast<qsizetype>(length), Qt::Uninitialized);
        if (!ReadFull(inFd, payload.data(), length)) return 0;
        char op = 0;
        quint32 seq = 0;
        const std::optional<QByteArray> result = Answer(payload, &op, &seq);
        Wipe(payload);
        if (!result) return 1;
        QByteArray body;
        body.append(static_cast<char>(op == 'H' ? 'h' : 'v'));
        PutU32(body, seq);
        body.append(*result);
        QByteArray frame;
        PutU32(frame, static_cast<quint32>(body.size()));
        frame.append(body);
        if (!WriteFull(outFd, frame.constData(), static_cast<std::size_t>(frame.size()), false)) return 0;
    }
}

struct HashWorkers::Worker {
    pid_t pid = -1;
    int fd = -1;
    quint32 seq = 0;
};

HashWorkers::HashWorkers(QString program, int workers) : program_(std::move(program)) {
    for (int i = 0; i < std::max(1, workers); ++i) idle_.push_back(std::make_unique<Worker>());
}

HashWorkers::~HashWorkers() {
    for (auto& w : idle_) Stop(*w);
}

std::unique_ptr<HashWorkers::Worker> HashWorkers::Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.empty()) return nullptr;
    std::unique_ptr<Worker> w = std::move(idle_.back());
    idle_.pop_back();
    return w;
}

void HashWorkers::Give(std::unique_ptr<Worker> w) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(w));
}

bool HashWorkers::Start(Worker& w) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 drops close-on-exec from the copies: the worker keeps only these.
    posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 1);
    const QByteArray path = QFile::encodeName(program_);
    char arg1[] = "--hash-worker";
    char* argv[] = {const_cast<char*>(path.constData()), arg1, nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(sv[1]);
    if (rc != 0) {
        close(sv[0]);
        return false;
    }
    w.pid = pid;
    w.fd = sv[0];
    std::lock_guard<std::mutex> lock(mutex_);
    running_.push_back(pid);
    return true;
}

void HashWorkers::Stop(Worker& w) {
    if (w.fd >= 0) close(w.fd);
    w.fd = -1;
    if (w.pid <= 0) return;
    kill(w.pid, SIGKILL);
    while (waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_.erase(std::remove(running_.begin(), running_.end(), w.pid), running_.end());
    }
    w.pid = -1;
}

QByteArray HashWorkers::Ask(char op, const QByteArray& fields) {
    if (program_.isEmpty()) return QByteArray();
    std::unique_ptr<Worker> w = Take();
    if (!w) return QByteArray();
    QByteArray result;
    for (int attempt = 0; attempt < 2 && result.isEmpty(); ++attempt) {
        if (w->pid <= 0 && !Start(*w)) {
            ++failures_;
            Report(QStringLiteral("a hash worker could not be started from %1").arg(program_));
            continue;
        }
        const quint32 seq = ++w->seq;
        QByteArray head;
        PutU32(head, static_cast<quint32>(1 + 4 + fields.size()));
        QByteArray request;
        request.append(op);
        PutU32(request, seq);
        request.append(fields);
        bool sent = WriteFull(w->fd, head.constData(), static_cast<std::size_t>(head.size()), true);
        if (sent && duringRequest_) duringRequest_(w->pid, false);
        sent = sent && WriteFull(w->fd, request.constData(), static_cast<std::size_t>(request.size()), true);
        Wipe(request);
        if (sent) {
            if (duringRequest_) duringRequest_(w->pid, true);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerLimitMs);
            char answerHead[4];
            if (ReadFullBy(w->fd, answerHead, sizeof answerHead, deadline)) {
                const quint32 length = U32At(answerHead);
                if (length >= 6 && length <= kMaxFrame) {
                    QByteArray body(static_cast<qsizetype>(length), Qt::Uninitialized);
                    if (ReadFullBy(w->fd, body.data(), length, deadline) && body.at(0) == op + ('a' - 'A') &&
                        U32At(body.constData() + 1) == seq)
                        result = body.mid(5);
                }
            }
        }
        // What a hash's answer must hold; a check's answer is one byte.
        bool valid = result == "0" || (op == 'V' && result == "1");
        if (!valid && op == 'H' && result.startsWith('1')) {
            FieldReader in{result, 1};
            valid = LooksLikeStoredHash(in.Bytes()) && in.AtEnd();
        }
        if (valid) {
            ++byWorker_;
        } else {
            const pid_t pid = w->pid;
            result.clear();
            Stop(*w);
            ++failures_;
            Report(QStringLiteral("hash worker %1 gave no valid answer in time and was stopped").arg(pid));
        }
    }
    Give(std::move(w));
    if (result.isEmpty()) ++inThread_;
    return result;
}

void HashWorkers::Report(const QString& what) {
    if (!report_) return;
    // A worker program that cannot serve fails every request: the log gets
    // one line for a burst of them, not one for each login.
    const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    long long last = lastReportNs_.load();
    constexpr long long kQuietNs = 10'000'000'000LL;
    if (last != 0 && now - last < kQuietNs) return;
    if (!lastReportNs_.compare_exchange_strong(last, now == 0 ? 1 : now)) return;
    report_(QStringLiteral("%1 (so far %2 answered by workers, %3 failed tries, %4 made in the server's threads)")
                .arg(what)
                .arg(byWorker_.load())
                .arg(failures_.load())
                .arg(inThread_.load()));
}

QString HashWorkers::Hash(const QString& password, const HashCost& cost) {
    if (program_.isEmpty()) return HashPassword(password, cost);
    QByteArray fields;
    PutU64(fields, cost.opsLimit);
    PutU64(fields, cost.memLimit);
    QByteArray pw = password.toUtf8();
    PutBytes(fields, pw);
    Wipe(pw);
    const QByteArray result = Ask('H', fields);
    Wipe(fields);
    if (result.isEmpty()) return HashPassword(password, cost);
    if (result == "0") return QString();
    FieldReader in{result, 1};
    return QString::fromLatin1(in.Bytes());
}

bool HashWorkers::Verify(const QString& stored, const QString& password) {
    if (program_.isEmpty()) return VerifyPassword(stored, password);
    QByteArray fields;
    PutBytes(fields, stored.toLatin1());
    QByteArray pw = password.toUtf8();
    PutBytes(fields, pw);
    Wipe(pw);
    const QByteArray result = Ask('V', fields);
    Wipe(fields);
    if (result.isEmpty()) return VerifyPassword(stored, password);
    return result == "1";
}

HashWorkers::Counts HashWorkers::Tally() const {
    return {byWorker_.load(), failures_.load(), inThread_.load()};
}

std::vector<pid_t> HashWorkers::Running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

}  // namespace server
