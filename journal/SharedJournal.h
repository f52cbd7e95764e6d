#pragma once

#include "Outbox.h"
#include "Outcome.h"
#include "PgLink.h"
#include "SharedRecord.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zekt {

// What a journal lookup asks for; an empty field asks nothing of its column.
struct JournalFilter {
    std::string since = {}; // YYYY-MM-DD: from the start of that day at the bench
    std::string until = {}; // YYYY-MM-DD: to the end of that day
    std::string unit = {};  // the programmer unit's serial number
    std::string bench = {};
    std::string result = {}; // ok, failed, cancelled or refused
    // The runs whose configuration has this hash (reads and backups of radios
    // that hold it included), or that were made from a file with these bytes.
    std::string configHash = {};
    std::string configFileHash = {};
    std::string radio = {};   // the radio's own number
    int utcOffsetMinutes = 0; // the bench's zone: days and times as it sees them
};

// Why a filter cannot be asked (a date that is none, an unknown result);
// nothing when it can.
std::optional<std::string> FilterRefusal(const JournalFilter& filter);
// Whether a record passes a filter (the local file's lookup; the server
// asks the same of its rows).
bool Matches(const SharedRecord& record, const JournalFilter& filter);

// What a lookup does with each run it found, in place of keeping it.
using EachRun = std::function<void(const SharedRecord&)>;

// The runs a lookup found, oldest first, or why there are none to show.
struct [[nodiscard]] FoundRuns {
    Outcome outcome = Outcome::Done();
    std::vector<SharedRecord> runs; // the runs shown, unless each took them
    std::size_t shown = 0;          // at most the limit
    std::size_t total = 0;          // all that passed the filter

    // One more run that passed: kept (or given to each) while under the
    // limit (0: none), counted always.
    void Take(SharedRecord run, std::size_t limit, const EachRun& each);
};

// How many runs a lookup shows unless asked for more.
inline constexpr std::size_t kLookupLimit = 1000;

// Set from another thread to end a lookup early (a window asked anew, or
// went): the lookup then ends refused with kLookupStoppedText. The local
// file looks at it before each line, the shared journal before each page.
using LookupStop = std::atomic<bool>;
inline constexpr const char* kLookupStoppedText = "поиск прерван";

// The shared journal on a PostgreSQL server. A record goes to the outbox
// beside the local journal first and is sent from a sender thread that
// lives as long as this object: a run never waits for the network. The
// sender reconnects after a lost connection (first within a second, then
// backing off to 30 s), sends in batches of one transaction each, and tells
// (through `tell`, from its own thread) when the server stops or starts
// being reachable. Every record reaches the server exactly once: its id is
// the table's key, a record already there is not taken twice (one with the
// same id and other content is refused), and the outbox is emptied only of
// what the server acknowledged. A record the server will never take goes to
// the refused-records file beside the outbox, with the reason.
class SharedJournal {
public:
    static constexpr int kConnectSeconds = 3;
    static constexpr int kStatementSeconds = 10;
    static constexpr int kLookupSeconds = 30;
    // What a program gives the sender to empty the queue when it ends.
    static constexpr int kDrainMilliseconds = 2000;
    static constexpr std::size_t kBatchRecords = 100;

    using Tell = std::function<void(const std::string&)>;
    // tell: the operator's texts, called from the sender's thread.
    SharedJournal(std::string uri, std::string outboxPath, Tell tell = {});
    // Gives the sender at most kDrainMilliseconds to send what waits; what is
    // left stays queued for the next program or `zekt-cli journal sync`.
    ~SharedJournal();
    SharedJournal(const SharedJournal&) = delete;
    SharedJournal& operator=(const SharedJournal&) = delete;

    // Queues the record and wakes the sender; fails only when the outbox
    // cannot be written.
    Outcome Record(const SharedRecord& record);
    // A record the outbox could not take: the sender keeps it in memory and
    // sends it while the program runs (lost when it ends first).
    void Hold(SharedRecord record);
    // How many records wait in the outbox.
    int Waiting() const;

    struct Synced {
        Outcome outcome = Outcome::Done();
        int sent = 0;
        int waiting = 0; // left in the outbox
        int refused = 0; // moved to the refused-records file
    };
    // Sends the outbox now, on the caller's thread (without the sender).
    static Synced Sync(const std::string& uri, const std::string& outboxPath);

    // Of this bench's local records, those the server does not have (told
    // by time, command, result, unit, configuration and file) and that do
    // not wait in the outbox either; with how many the server has for the
    // bench.
    struct Compared {
        Outcome outcome = Outcome::Done();
        std::vector<SharedRecord> missing;
        std::size_t onServer = 0;
    };
    static Compared Compare(const std::string& uri, const std::string& outboxPath,
                            const std::string& bench, int utcOffsetMinutes,
                            const std::vector<SharedRecord>& local);

    // What the server says of this bench: whom it took the bench for, the
    // table's version and the bench's rights. Refused (with the operator's
    // text and why) when it cannot be reached, or the bench cannot write.
    struct Probed {
        Outcome outcome = Outcome::Done();
        PgFailure failure = PgFailure::Unreachable;
        std::string user;
        std::string database;
        int version = 0; // 0: no table
        bool mayRead = false;
    };
    static Probed Probe(const std::string& uri);

    // Creates the journal's table, or brings an older one to this version.
    static Outcome InitDatabase(const std::string& uri);

    // The runs that pass the filter (without their radio copies), the
    // first `limit` of them (0: all), fetched page by page; and one run by
    // its id, with its copy.
    static FoundRuns Find(const std::string& uri, const JournalFilter& filter,
                          std::size_t limit = kLookupLimit, const EachRun& each = {},
                          const LookupStop* stop = nullptr);
    static FoundRuns FindId(const std::string& uri, const std::string& id, int utcOffsetMinutes);

    // The texts the sender tells.
    static std::string UnreachableText(PgFailure failure, const std::string& why);
    static std::string ReachableAgainText();
    static std::string RefusedText(int count, const std::string& refusedPath);

private:
    struct Sender;
    Outbox outbox;
    std::shared_ptr<Sender> sender;
};

// Whether a libpq address carries a password, in any spelling libpq reads
// ("postgresql://user:secret@host", "?password=", "%70assword", "password = x").
bool UriHasPassword(const std::string& uri);

} // namespace zekt
