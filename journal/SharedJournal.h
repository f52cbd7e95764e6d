#pragma once

#include "Outcome.h"
#include "PgLink.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zekt {

// The local journal's columns, in its order.
enum JournalColumn : int {
    kTimeColumn,
    kProgramColumn,
    kCommandColumn,
    kResultColumn,
    kMessageColumn,
    kConfigFileColumn,
    kConfigFileHashColumn,
    kConfigHashColumn,
    kFirmwareFileColumn,
    kFirmwareHashColumn,
    kVersionColumn,
    kSecondsColumn,
    kUnitColumn,
    kLatencyColumn,
    kJournalColumns
};

// One journal record as the workshop's shared journal keeps it.
struct SharedRecord {
    std::string id; // unique: bench, time and the process's own sequence
    std::string bench;
    std::string operatorLogin;
    std::array<std::string, kJournalColumns> columns; // as in the local journal
    std::string radioCopy;                            // a read's *.prg; empty otherwise

    const std::string& operator[](JournalColumn c) const {
        return columns[static_cast<std::size_t>(c)];
    }
};

// What a journal lookup asks for; an empty field asks nothing of its column.
struct JournalFilter {
    std::string since = {}; // YYYY-MM-DD: from the start of that day at the bench
    std::string until = {}; // YYYY-MM-DD: to the end of that day
    std::string unit = {};  // the programmer unit's serial number
    std::string bench = {};
    std::string result = {};         // ok, failed, cancelled or refused
    std::string configFileHash = {}; // the runs made from a file with these bytes
    int utcOffsetMinutes = 0;        // the bench's zone: days and times as it sees them
};

// Why a filter cannot be asked (a date that is none, an unknown result);
// nothing when it can.
std::optional<std::string> FilterRefusal(const JournalFilter& filter);
// Whether a record passes a filter (the local file's lookup; the server
// asks the same of its rows).
bool Matches(const SharedRecord& record, const JournalFilter& filter);

// The runs a lookup found, oldest first, or why there are none to show.
struct FoundRuns {
    Outcome outcome = Outcome::Done();
    std::vector<SharedRecord> runs;
};

// A new record's id: this bench, the time and a sequence no other process
// on the bench shares.
std::string NewRecordId(const std::string& bench, const std::string& time);

// The shared journal on a PostgreSQL server, with a local outbox beside the
// local journal for what the server did not take. Every record is sent
// exactly once: the table's key is the record's id, a record already there
// is not taken twice, and the outbox is emptied only of what the server
// acknowledged. Waits at most timeoutSeconds for the server, never fails a
// run: what cannot be sent waits in the outbox.
class SharedJournal {
public:
    static constexpr int kTimeoutSeconds = 2;

    SharedJournal(std::string uri, std::string outboxPath);
    ~SharedJournal();

    // Sends what waits in the outbox, then the record; done when the server
    // took it, else why not (the record waits in the outbox).
    Outcome Record(const SharedRecord& record);

    struct Synced {
        Outcome outcome = Outcome::Done();
        int sent = 0;
        int waiting = 0; // left in the outbox
    };
    // Sends the outbox.
    Synced Sync();

    // Creates the journal's table, or brings an older one to this version.
    static Outcome InitDatabase(const std::string& uri);
    static constexpr int kSchemaVersion = 2;

    // The runs that pass the filter (without their radio copies), and one
    // run by its id, with its copy.
    static FoundRuns Find(const std::string& uri, const JournalFilter& filter);
    static FoundRuns FindId(const std::string& uri, const std::string& id, int utcOffsetMinutes);

private:
    std::string uri;
    std::string outboxPath;
    std::unique_ptr<PgLink> link;
    std::string unreachable; // why the server could not be reached: not tried again

    Outcome Connect();
    Outcome Send(const SharedRecord& record);
    Outcome Keep(const SharedRecord& record);
};

// The outbox's line for a record and back (fields percent-encoded).
std::string OutboxLine(const SharedRecord& record);
bool ParseOutboxLine(std::string_view line, SharedRecord& record);

// Whether a libpq URI carries a password ("postgresql://user:secret@host").
bool UriHasPassword(const std::string& uri);

} // namespace zekt
