#pragma once

#include "Outcome.h"
#include "PgLink.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace zekt {

// The local journal's columns, in its order (time first).
inline constexpr int kJournalColumns = 14;

// One journal record as the workshop's shared journal keeps it.
struct SharedRecord {
    std::string id; // unique: bench, time and the process's own sequence
    std::string bench;
    std::string operatorLogin;
    std::array<std::string, kJournalColumns> columns; // as in the local journal
    std::string radioCopy;                            // a read's *.prg; empty otherwise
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
    static constexpr int kSchemaVersion = 1;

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
