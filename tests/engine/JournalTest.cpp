#include "Journal.h"

#include "Csv.h"
#include "JournalLookup.h"
#include "RadioNumber.h"
#include "ReportPage.h"
#include "SafeFile.h"
#include "TempFiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>
#include <csignal>
#include <fstream>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace zekt;

namespace {

QStringList JournalLines(const std::string& path) {
    QFile file(QString::fromStdString(path));
    [&] { QVERIFY(file.open(QIODevice::ReadOnly)); }();
    QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// Splits one ';' line with RFC 4180 quotes (the journal's own reader).
QStringList CsvFields(const QString& line) {
    QStringList fields;
    for (const std::string& field : zekt::CsvFields(line.toStdString(), ';')) {
        fields << QString::fromStdString(field);
    }
    return fields;
}

JournalRecord Sample() {
    JournalRecord r;
    r.program = "zekt-cli";
    r.command = "program";
    r.result = kJournalFailed;
    r.message = "Ошибка; \"кавычки\"\nи строка";
    r.configFile = "/tmp/a.prg";
    r.configFileHash = Sha256Hex("abc");
    r.version = "6.1.1";
    r.seconds = 12.34;
    return r;
}

} // namespace

class JournalTest : public QObject {
    Q_OBJECT

private slots:
    // The shared journal's outbox keeps every field as it was, whatever it
    // holds; a URI's password is found in either form.
    void sharedJournalOutboxAndPasswords() {
        SharedRecord record{
            "bench/2026-12-07T10:42:18+03:00/42-1", "bench", "оператор", {}, "", "Europe/Moscow"};
        record.columns[0] = "2026-12-07T10:42:18+03:00";
        record.columns[4] = "Текст; с разделителем\nи строкой 100%";
        record[kRadioColumn] = "R-7";
        record[kIdColumn] = record.id;
        record.radioCopy = "[Каналы]\r\nF1=150,5\r\n";
        SharedRecord back;
        const std::string line = OutboxLine(record);
        QCOMPARE(std::count(line.begin(), line.end(), '\n'), 1);
        QVERIFY(ParseOutboxLine(std::string_view(line).substr(0, line.size() - 1), back));
        QCOMPARE(back.id, record.id);
        QCOMPARE(back.operatorLogin, record.operatorLogin);
        QCOMPARE(back.columns, record.columns);
        QCOMPARE(back.radioCopy, record.radioCopy);
        QCOMPARE(back.zone, record.zone);
        QVERIFY(!ParseOutboxLine("a;b;c", back));            // cut short
        QVERIFY(!ParseOutboxLine(line.substr(0, 20), back)); // cut inside a field
        const struct {
            const char* uri;
            bool password;
        } uris[] = {
            {"postgresql://bench@server/zekt", false},
            {"postgresql://bench:secret@server/zekt", true},
            {"postgresql://server:5432/zekt", false},
            {"postgresql:///zekt?host=/run/pg&password=secret", true},
            {"host=server dbname=zekt password=secret", true},
            {"host=server dbname=zekt password = secret", true},
            {"postgresql://bench@server/zekt?pass%77ord=secret", true},
            {"postgresql://bench@server/zekt?%70assword=secret", true},
            {"postgresql://bench@server/zekt?passfile=/home/b/.pgpass", false},
            {"postgresql://bench@server/zekt?colour=red&password=x", true}, // libpq refuses it
        };
        for (const auto& [uri, password] : uris) {
            QVERIFY2(UriHasPassword(uri) == password, uri);
        }
        // Lines queued by older versions: 1.1.0 wrote no record id among the
        // columns (the line's own id is the one), 1.0.0 no radio number and no
        // zone, and its seconds in the Russian locale.
        SharedRecord old = record;
        old[kSecondsColumn] = "0,5";
        const QStringList fields = QString::fromStdString(OutboxLine(old)).trimmed().split(';');
        const struct {
            const char* version;
            QStringList line;
            std::string radio;
            std::string zone;
        } versions[] = {
            {"1.1.0", fields.mid(0, 4 + kIdColumn) << fields.last(), "R-7", "Europe/Moscow"},
            {"1.0.0", fields.mid(0, 4 + kRadioColumn), "", ""},
        };
        for (const auto& [version, line, radio, zone] : versions) {
            QVERIFY2(ParseOutboxLine(line.join(';').toStdString(), back), version);
            QCOMPARE(back.id, record.id);
            QCOMPARE(back[kIdColumn], record.id);
            QCOMPARE(back[kRadioColumn], radio);
            QCOMPARE(back[kSecondsColumn], std::string("0.5"));
            QCOMPARE(back.zone, zone);
        }
    }

    // libpq's message on one line: its lines as sentences, a question kept
    // as one, no stop at the end (the caller's text goes on after it).
    void libpqMessagesOnOneLine() {
        const struct {
            const char* text;
            const char* line;
        } cases[] = {
            {"подключиться к серверу \"127.0.0.1\", порту 9 не удалось: В соединении отказано\n"
             "\tСервер действительно работает по данному адресу и принимает TCP-соединения?\n",
             "подключиться к серверу \"127.0.0.1\", порту 9 не удалось: В соединении отказано. "
             "Сервер действительно работает по данному адресу и принимает TCP-соединения?"},
            {"ERROR:  relation \"zekt_journal\" does not exist\n",
             "ERROR: relation \"zekt_journal\" does not exist"},
            {"first line:\nsecond line.\n", "first line: second line"},
            {"", ""},
        };
        for (const auto& [text, line] : cases) {
            QCOMPARE(PgMessageLine(text), std::string(line));
        }
    }

    // What the server stores is valid UTF-8 and gives the bytes back: the
    // text \xFF is told from the byte 0xFF, a Windows path stays readable;
    // a lookup prints control characters spelled out too.
    void serverTextAndIds() {
        const struct {
            std::string field;
            std::string stored;
            std::string printed;
        } cases[] = {
            {"\\xFF", "\\\\xFF", "\\\\xFF"}, // the text, not the byte
            {"\xff", "\\xFF", "\\xFF"},
            {"\\", "\\", "\\"},
            {"a\\\\b", "a\\\\\\b", "a\\\\\\b"},
            {"C:\\x\\y", "C:\\\\x\\y", "C:\\\\x\\y"},
            {"C:\\Работа\\taxi.prg", "C:\\Работа\\taxi.prg", "C:\\Работа\\taxi.prg"},
            {"/home/\xff\xfe taxi.prg", "/home/\\xFF\\xFE taxi.prg", "/home/\\xFF\\xFE taxi.prg"},
            {"\\\xff", "\\\\\\xFF", "\\\\\\xFF"}, // a backslash before a spelled byte
            {std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
            {"\x1b[2J\r\n\x7f", "\x1b[2J\r\n\x7f", "\\x1B[2J\\x0D\\x0A\\x7F"},
            {"\\\x1b", "\\\x1b", "\\\\\\x1B"},
            {"\xc2\x9b"
             "1m \xc2\xa0",
             "\xc2\x9b"
             "1m \xc2\xa0",
             "\\xC2\\x9B"
             "1m \xc2\xa0"},                                        // C1
            {"\xed\xa0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"}, // a surrogate
        };
        for (const auto& [field, stored, printed] : cases) {
            QCOMPARE(ServerText(field), stored);
            QCOMPARE(FieldOfServerText(stored, kTextRule), field);
            QCOMPARE(PrintableText(field), printed);
            QCOMPARE(FieldOfServerText(printed, kTextRule), field);
        }
        // Rows of 1.1.0 are read as 1.1.0 meant them (its \xFF was the byte).
        const struct {
            std::string stored;
            std::string field;
        } old[] = {
            {"/home/\\xFF\\xFE taxi.prg", "/home/\xff\xfe taxi.prg"},
            {"a\\\\b\\xC3", "a\\b\xc3"},
            {"a\\x00b", std::string("a\0b", 3)},
            {"C:\\Работа\\taxi.prg", "C:\\Работа\\taxi.prg"},
            {"C:\\x\\y", "C:\\x\\y"},
            {"a\\\\b", "a\\\\b"},
        };
        for (const auto& [stored, field] : old) {
            QCOMPARE(FieldOfServerText(stored, kTextRule110), field);
            QCOMPARE(ServerText(field, kTextRule110), stored);
        }
        std::set<std::string> ids;
        for (int i = 0; i < 1000; ++i) {
            ids.insert(NewRecordId("bench", "2026-12-07T10:42:18+03:00"));
        }
        QCOMPARE(ids.size(), std::size_t{1000});
        QVERIFY(
            QString::fromStdString(*ids.begin())
                .contains(QRegularExpression("^bench/2026-12-07T10:42:18\\+03:00/[0-9A-F]{32}$")));
    }

    // The outbox loses nothing: a line a full disk cut stands apart from the
    // next record and goes aside, what was appended while a batch was out
    // stays, what the server refused goes aside with its reason.
    void outboxAccountsForEveryLine() {
        TempFiles files;
        Outbox outbox(files.Path("journal-outbox.txt"));
        SharedRecord record{"", "bench", "op", {}, ""};
        const auto numbered = [&record](int n) {
            record.id = "id-" + std::to_string(n);
            return record;
        };
        QVERIFY(outbox.Append(numbered(1)).Ok());
        {
            std::ofstream cut(outbox.Path(), std::ios::app | std::ios::binary);
            cut << OutboxLine(numbered(9)).substr(0, 12); // no line end
        }
        QVERIFY(outbox.Append(numbered(2)).Ok());
        QCOMPARE(outbox.Count(), 2);
        Outbox::Waiting waiting = outbox.Take(100);
        QCOMPARE(waiting.setAside, 1);
        QCOMPARE(waiting.records.size(), std::size_t{2});
        QVERIFY(outbox.Append(numbered(3)).Ok()); // while the batch is out
        QVERIFY(outbox.Settle({"id-1"}, {{waiting.records[1], "value too long"}}).Ok());
        waiting = outbox.Take(100);
        QCOMPARE(waiting.records.size(), std::size_t{1});
        QCOMPARE(waiting.records[0].id, std::string("id-3"));
        QFile refusedFile(QString::fromStdString(outbox.RefusedPath()));
        QVERIFY(refusedFile.open(QIODevice::ReadOnly));
        const QStringList refused =
            QString::fromUtf8(refusedFile.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(refused.size(), 2);
        QVERIFY(refused[0].contains("строка очереди не читается;id-9"));
        QVERIFY(refused[1].contains(";value too long;id-2;"));
        std::set<std::string> mine{"id-3", "id-7"};
        QCOMPARE(outbox.Count(&mine), 1);
    }

    // The queue's files are never followed through a link: with the queue,
    // its lock or its refused file a symlink (or the queue a second name of
    // another file), each operation that would touch it is refused naming
    // it, and the file the link names keeps its bytes.
    void outboxFilesNeverFollowLinks() {
        const SharedRecord record{"id-1", "bench", "op", {}, ""};
        const std::string queued = OutboxLine(record) + "cut\n"; // Take sets the cut line aside
        const struct {
            const char* name;
            bool hard;
            bool appends; // Append never touches the refused file
        } planted[] = {{"journal-outbox.txt", false, false},
                       {"journal-outbox.lock", false, false},
                       {"journal-outbox-refused.txt", false, true},
                       {"journal-outbox.txt", true, false}};
        for (const auto& [name, hard, appends] : planted) {
            TempFiles files;
            const std::string victim = files.Write("victim.txt", queued);
            files.Write("journal-outbox.txt", queued);
            const std::string link = files.Path(name);
            std::filesystem::remove(link);
            QCOMPARE(hard ? ::link(victim.c_str(), link.c_str())
                          : symlink(victim.c_str(), link.c_str()),
                     0);
            Outbox outbox(files.Path("journal-outbox.txt"));
            const auto refused = [&](const Outcome& outcome) {
                QVERIFY2(!outcome.Ok() && outcome.Why().find(link) != std::string::npos &&
                             outcome.Why().find("ссылка") != std::string::npos,
                         name);
            };
            refused(outbox.Take(100).outcome);
            refused(outbox.Settle({record.id}, {}));
            if (appends) {
                QVERIFY(outbox.Append(record).Ok());
            } else {
                refused(outbox.Append(record));
            }
            QCOMPARE(files.Read("victim.txt"), queued);
        }
    }

    void lineFieldsAndHashes() {
        TempFiles files;
        const std::string path = files.Path("sub/journal.csv"); // the folder is made
        Journal journal(path);
        QVERIFY(journal.Append(Sample()));
        QVERIFY(journal.Append(Sample()));
        const QStringList lines = JournalLines(path);
        QCOMPARE(lines.size(), 3); // one header, whatever the number of lines
        QCOMPARE(CsvFields(lines[0]).size(), qsizetype(kJournalColumns));
        const QStringList f = CsvFields(lines[1]);
        QCOMPARE(f.size(), qsizetype(kJournalColumns));
        QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$)")
                     .match(f[0])
                     .hasMatch(),
                 qPrintable(f[0]));
        // One physical line per record: line breaks and separators are blanks.
        QCOMPARE(f.mid(1, 5), (QStringList{"zekt-cli", "program", "failed",
                                           "Ошибка  \"кавычки\" и строка", "/tmp/a.prg"}));
        // Any line break, Windows' and old Macs' too, in the message or
        // another field, is a blank: the record stays one line.
        const struct {
            const char* text;
            const char* line;
        } breaks[] = {
            {"a\nb", "a b"}, {"a\rb", "a b"}, {"a\r\nb", "a  b"}, {"a\r", "a "}, {"\r\n", "  "},
        };
        for (const auto& [text, line] : breaks) {
            JournalRecord r = Sample();
            r.message = text;
            r.configFile = text;
            const std::string written = FormatJournalLine(r, "2026-12-07T10:42:18+03:00");
            QCOMPARE(written.find_first_of("\r\n"), written.size() - 2);
            const QStringList fields = CsvFields(QString::fromStdString(written).chopped(2));
            QCOMPARE(fields[4], QString(line));
            QCOMPARE(fields[5], QString(line));
        }
        // SHA-256 of "abc", as published with the algorithm.
        QCOMPARE(f[6], QString("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QCOMPARE(f[10], QString("6.1.1"));
        QCOMPARE(f[11], QString("12.3"));

        // The same configuration gives the same hash, whatever else the image holds.
        Project a;
        Project b;
        b.ProgramMemory()[100] = 0x1234;
        b.IdWords()[1] = 0x17D8;
        QCOMPARE(ConfigurationHash(a), ConfigurationHash(b));
        b.ProgramMemory()[kFrequencyPageWord] = 0x009A;
        QVERIFY(ConfigurationHash(a) != ConfigurationHash(b));
        b = a;
        b.DataMemory()[255] = 0;
        QVERIFY(ConfigurationHash(a) != ConfigurationHash(b));
    }

    // A run that succeeded on a simulated radio that could not be kept is
    // journaled as failed, with why; a run that failed or was stopped keeps
    // its own result and text.
    void unkeptRadioFailsOnlyTheRunThatSucceeded() {
        TempFiles files;
        const std::string path = files.Path("journal.csv");
        Journal journal(path);
        const std::string lost = "радиостанция не сохранена: нет места на диске";
        journal.spoilsOk = [&lost] { return std::optional<std::string>(lost); };
        const struct {
            const char* result;
            std::string message;
            const char* journaled;
            std::string journaledMessage;
        } runs[] = {
            {kJournalOk, "Программирование завершено!", kJournalFailed, lost},
            {kJournalFailed, "Тайм-аут обмена с устройством", kJournalFailed,
             "Тайм-аут обмена с устройством"},
            {kJournalCancelled, "Работа прервана", kJournalCancelled, "Работа прервана"},
        };
        CommandJournal command(journal, Sample());
        for (const auto& run : runs) {
            command.Write(run.result, run.message, nullptr);
        }
        const QStringList lines = JournalLines(path);
        QCOMPARE(lines.size(), 1 + qsizetype(std::size(runs)));
        for (std::size_t i = 0; i < std::size(runs); ++i) {
            const QStringList f = CsvFields(lines[qsizetype(i) + 1]);
            QCOMPARE(f[3], QString(runs[i].journaled));
            QCOMPARE(f[4].toStdString(), runs[i].journaledMessage);
        }
        QCOMPARE(command.OkLines(), 0);
        QCOMPARE(command.FailedLines(), 2);
        QCOMPARE(journal.LastResult(), std::string(kJournalCancelled));

        // Kept again: a later success is one.
        journal.spoilsOk = [] { return std::optional<std::string>(); };
        command.Write(kJournalOk, "Программирование завершено!", nullptr);
        QCOMPARE(CsvFields(JournalLines(path).back())[3], QString(kJournalOk));
        QCOMPARE(command.OkLines(), 1);
    }

    // Two programs sharing a journal: every line arrives whole.
    void twoWritersInterleaveWholeLines() {
        TempFiles files;
        const std::string path = files.Path("journal.csv");
        constexpr int kLines = 400;
        const auto writer = [&path](const char* program) {
            Journal journal(path);
            JournalRecord r = Sample();
            r.program = program;
            r.message = std::string(300, 'x'); // long lines tear first
            for (int i = 0; i < kLines; ++i) {
                journal.Append(r);
            }
        };
        std::thread one(writer, "zekt-cli");
        std::thread two(writer, "zekt-programmer");
        one.join();
        two.join();
        const QStringList lines = JournalLines(path);
        QCOMPARE(lines.size(), 2 * kLines + 1);
        QCOMPARE(lines.count(lines[0]), 1); // the header once, first
        for (int i = 1; i < lines.size(); ++i) {
            QCOMPARE(CsvFields(lines[i]).size(), qsizetype(kJournalColumns));
        }
    }

    // Every record a journal cannot take is said, held in memory and listed
    // at the end; none is taken for kept.
    void unwritableJournalSaysEveryLoss() {
        TempFiles files;
        const std::string blocker = files.Write("file", "not a folder");
        Journal journal(blocker + "/journal.csv");
        QStringList warnings;
        journal.warn = [&warnings](const std::string& text) {
            warnings << QString::fromStdString(text);
        };
        QVERIFY(!journal.Append(Sample()));
        QVERIFY(!journal.Append(Sample()));
        QCOMPARE(warnings.size(), 2);
        for (const QString& warning : warnings) {
            QVERIFY2(warning.contains("journal.csv") && warning.contains("ждёт в памяти"),
                     qPrintable(warning));
        }
        QCOMPARE(journal.Flush().size(), std::size_t(2));
        QVERIFY(journal.KeepRadio("x").empty());

        Journal off;
        QVERIFY(off.Append(Sample())); // no journal: nothing to fail
    }

    // An empty journal (a first write cut short) gets its header; a FIFO in
    // its place is refused at once in the operator's words; the user's
    // umask holds.
    void journalFileEdges() {
        TempFiles files;
        const std::string empty = files.Write("empty.csv", "");
        const mode_t mask = umask(077);
        QVERIFY(Journal(empty).Append(Sample()));
        QVERIFY(Journal(files.Path("new.csv")).Append(Sample()));
        umask(mask);
        QCOMPARE(JournalLines(empty).size(), 2);
        QCOMPARE(JournalLines(empty)[0] + "\r\n", QString::fromStdString(JournalHeader()));
        struct stat st {};
        QCOMPARE(stat(files.Path("new.csv").c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);

        QCOMPARE(mkfifo(files.Path("fifo.csv").c_str(), 0600), 0);
        Journal fifo(files.Path("fifo.csv"));
        QString warning;
        fifo.warn = [&warning](const std::string& text) { warning = QString::fromStdString(text); };
        QVERIFY(!fifo.Append(Sample())); // returns: nothing waits for a reader
        QVERIFY2(warning.contains("не обычный файл"), qPrintable(warning));
    }

    // A record is whole or not there: one cut by a full disk (here a
    // file-size limit) is taken back with one warning, and a record that an
    // older program left cut never has the next one glued to it.
    void recordsAreWholeOrAbsent() {
        TempFiles files;
        const std::string path = files.Path("journal.csv");
        Journal journal(path);
        QStringList warnings;
        journal.warn = [&warnings](const std::string& text) {
            warnings << QString::fromStdString(text);
        };
        QVERIFY(journal.Append(Sample()));
        const qint64 whole = QFileInfo(QString::fromStdString(path)).size();
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit unlimited{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        rlimit nearlyFull = unlimited;
        nearlyFull.rlim_cur = static_cast<rlim_t>(whole + 20);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &nearlyFull), 0);
        const bool appended = journal.Append(Sample());
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
        QVERIFY(!appended);
        QCOMPARE(QFileInfo(QString::fromStdString(path)).size(), whole);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains("нет места на диске"), qPrintable(warnings[0]));

        std::ofstream(path, std::ios::app | std::ios::binary)
            << "2026-12-07;zekt-cli;write-frequen";
        QVERIFY(journal.Append(Sample())); // the held record first, then this one
        const QStringList lines = JournalLines(path);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(CsvFields(lines[3]).size(), qsizetype(kJournalColumns));
        QCOMPARE(CsvFields(lines[4]).size(), qsizetype(kJournalColumns));
        QVERIFY(journal.Flush().empty());
    }

    // Records that waited beside a journal held open go in first, in their
    // order, and wait no more; what came after them meanwhile keeps waiting.
    void pendingRecordsGoInFirst() {
        TempFiles files;
        const std::string path = files.Path("journal.csv");
        JournalRecord waited = Sample();
        waited.command = "waited";
        const std::string pending = PendingPath(path);
        files.Write("journal-pending.txt", FormatJournalLine(waited, "2026-12-08T09:00:00+00:00"));
        QVERIFY(Journal(path).Append(Sample()));
        const QStringList lines = JournalLines(path);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[1].contains(";waited;") && !lines[2].contains(";waited;"));
        QVERIFY(!QFile::exists(QString::fromStdString(pending)));
        QCOMPARE(LocalJournal(path).AppendPending(), FileError::None); // nothing waits
        QCOMPARE(JournalLines(path).size(), 3);
    }

    // What a scanner adds around a number is trimmed; a number is 1-32
    // letters (Latin, Cyrillic), digits, '-', '/', '.' and blanks inside.
    // A result as the tables print it and as the operator may ask for it:
    // either word finds the journal's own value; other words stay as typed.
    void resultWordsBothWays() {
        const std::pair<const char*, const char*> words[] = {{kJournalOk, "успешно"},
                                                             {kJournalFailed, "ошибка"},
                                                             {kJournalCancelled, "прервано"},
                                                             {kJournalRefused, "отказ"},
                                                             {"отказано", "отказано"}};
        for (const auto& [machine, spoken] : words) {
            QCOMPARE(JournalResultText(machine), std::string(spoken));
            QCOMPARE(JournalResultOf(spoken), std::string(machine));
            QCOMPARE(JournalResultOf(machine), std::string(machine));
        }
    }

    void radioNumbersAsTypedOrScanned() {
        const std::string longest(kRadioNumberMaxCharacters, '7');
        std::string cyrillic; // two bytes a letter, one character
        for (std::size_t n = 0; n < kRadioNumberMaxCharacters; ++n) {
            cyrillic += "Ж";
        }
        const struct {
            std::string typed;
            std::optional<std::string> number; // nothing: refused
        } cases[] = {
            {"12345\r\n", "12345"},
            {"\tАБ-12/3.4 x\t", "АБ-12/3.4 x"},
            {"", ""},
            {" \r\n", ""},
            {longest, longest},
            {longest + "7", std::nullopt},
            {cyrillic, cyrillic},
            {"12;34", std::nullopt},
            {"12\x01", std::nullopt},
            {"\xff\xfe", std::nullopt},
            {"12\xd0", std::nullopt}, // cut in the middle of a character
            {"€5", std::nullopt},
        };
        for (const auto& c : cases) {
            const RadioNumberInput read = ReadRadioNumber(c.typed);
            QCOMPARE(read.refusal.has_value(), !c.number.has_value());
            if (c.number) {
                QCOMPARE(read.number, *c.number);
            }
        }
    }

    // The report over generated runs of several benches, units and days:
    // its tallies equal a count made here, a unit failing at least twice as
    // often as the median of the units with 10 runs is marked, radios
    // programmed twice are listed, and the page escapes what it shows.
    void workshopReportCounts() {
        WorkshopReport report;
        std::map<std::string, int> perBench;
        std::map<std::string, std::pair<int, int>> perUnit; // runs, failed
        const auto run = [&](int n, const std::string& unit, bool failed) {
            SharedRecord r;
            r.bench = n % 3 == 0 ? "<b>" : "bench" + std::to_string(n % 3);
            r[kTimeColumn] = "2026-12-0" + std::to_string(1 + n % 5) + "T10:00:00+03:00";
            r[kCommandColumn] = n % 4 == 0 ? "read" : "program";
            r[kResultColumn] = failed ? "failed" : "ok";
            r[kUnitColumn] = unit;
            r[kRadioColumn] = "R" + std::to_string(n % 7);
            r[kConfigHashColumn] = n % 2 == 0 ? "aaaa" : "bbbb";
            r[kConfigFileColumn] = "/w/plan" + std::to_string(n % 2) + ".prg";
            report.Add(r);
            ++perBench[r.bench];
            perUnit[unit].first += 1;
            perUnit[unit].second += failed ? 1 : 0;
        };
        // Units of 20 runs failing 1, 2, 2 and 5 times (median 2 of 20), one of 9 runs.
        const std::map<std::string, int> failures = {{"U1", 1}, {"U2", 2}, {"U3", 2}, {"U4", 5}};
        int n = 0;
        for (const auto& [unit, failed] : failures) {
            for (int k = 0; k < 20; ++k, ++n) {
                run(n, unit, k < failed);
            }
        }
        for (int k = 0; k < 9; ++k, ++n) {
            run(n, "U5", true);
        }
        QCOMPARE(report.runs, std::size_t(89));
        QCOMPARE(report.perBench, perBench);
        QCOMPARE(report.MedianFailureRate(), 0.1);
        for (const auto& [unit, counted] : perUnit) {
            const WorkshopReport::UnitTally& tally = report.units.at(unit);
            QCOMPARE(std::pair(tally.runs, tally.failed), counted);
            QCOMPARE(report.UnitStandsOut(tally), unit == "U4"); // U5: too few runs to judge
        }
        int programmedOk = 0;
        for (const auto& [number, radio] : report.radios) {
            programmedOk += radio.programmed;
        }
        QCOMPARE(report.configs.at("aaaa").radios + report.configs.at("bbbb").radios, programmedOk);
        QCOMPARE(report.configs.at("bbbb").fileName, std::string("plan1.prg"));
        QCOMPARE(report.Reprogrammed().size(), std::size_t(7));
        const std::string page = ReportPage(report, {"журнал", "", "", "", "сейчас"});
        QVERIFY(page.find("&lt;b&gt;") != std::string::npos &&
                page.find("<b>:") == std::string::npos);
        QCOMPARE(page.find("<script"), std::string::npos);
        QVERIFY(page.find("<tr class=\"out\"><td>U4</td><td>20</td><td>5</td>") !=
                std::string::npos);
        // A control character or a byte that is no UTF-8 in a field is spelled
        // out as the lookups print it: the page stays valid UTF-8 and inert.
        WorkshopReport odd;
        SharedRecord oddRun;
        oddRun[kTimeColumn] = "2026-12-01T10:00:00+03:00";
        oddRun[kUnitColumn] = "S\x1b[31m\xff\\xFF";
        oddRun.bench = "b\x07";
        odd.Add(oddRun);
        const std::string oddPage = ReportPage(odd, {"журнал", "", "", "", "сейчас"});
        QVERIFY(oddPage.find("<td>S\\x1B[31m\\xFF\\\\xFF</td>") != std::string::npos);
        QVERIFY(oddPage.find("b\\x07") != std::string::npos);
        QVERIFY(std::none_of(oddPage.begin(), oddPage.end(), [](char c) {
            return c != '\n' && static_cast<unsigned char>(c) < 0x20;
        }));
        QCOMPARE(QString::fromUtf8(oddPage).toStdString(), oddPage);
    }

    // Older journals are read as they are: 1.0.0's gets the radio's column
    // in its header once (its lines count as having no number), 1.1.0's
    // keeps its header, and the new lines carry their record ids under it.
    void olderJournalsAreReadAsTheyAre_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("headerReplaced");
        QTest::newRow("1.0.0") << int(kJournalColumnsBefore11) << true;
        QTest::newRow("1.1.0") << int(kJournalColumnsBefore12) << false;
    }
    void olderJournalsAreReadAsTheyAre() {
        QFETCH(int, columns);
        QFETCH(bool, headerReplaced);
        const auto firstColumns = [columns](const std::string& line) {
            const QStringList fields = QString::fromStdString(line).chopped(2).split(';');
            return (fields.mid(0, columns).join(';') + "\r\n").toStdString();
        };
        TempFiles files;
        const std::string header = firstColumns(JournalHeader());
        JournalRecord sample = Sample();
        sample.message = "без разделителей";
        sample.radio = "R-1";
        const std::string old =
            firstColumns(FormatJournalLine(sample, "2026-01-01T10:00:00+03:00"));
        const std::string cut = old.substr(0, 20); // a line a full disk cut
        const std::string path = files.Write("journal.csv", header + old + cut);
        JournalRecord numbered = Sample();
        numbered.radio = "R-7";
        QVERIFY(Journal(path).Append(numbered));
        QVERIFY(Journal(path).Append(numbered));
        const QStringList lines = JournalLines(path);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0] + "\r\n",
                 QString::fromStdString(headerReplaced ? JournalHeader() : header));
        QCOMPARE(lines[1] + "\r\n", QString::fromStdString(old));
        const FoundRuns found = LocalRuns(path, [](const SharedRecord&) { return true; }, 0, {});
        QCOMPARE(found.runs.size(), std::size_t(3));
        QCOMPARE(found.runs[0][kRadioColumn], std::string(columns > kRadioColumn ? "R-1" : ""));
        QCOMPARE(found.runs[0][kIdColumn], std::string());
        for (const std::size_t i : {1u, 2u}) {
            QCOMPARE(found.runs[i][kRadioColumn], std::string("R-7"));
            QVERIFY(QString::fromStdString(found.runs[i][kIdColumn])
                        .contains(QRegularExpression("/[0-9A-F]{32}$")));
        }
        QVERIFY(found.runs[1][kIdColumn] != found.runs[2][kIdColumn]);
    }

    // Another program holding the journal's lock longer than an append takes
    // costs no record and no hang: the record waits beside the journal.
    void aLockedJournalLosesNothing() {
        TempFiles files;
        const std::string path = files.Path("journal.csv");
        QVERIFY(Journal(path).Append(Sample()));
        int held = -1;
        QCOMPARE(OpenForAppending(path, held), FileError::None);
        LockWholeFile(held);
        Journal journal(path);
        QString warning;
        journal.warn = [&warning](const std::string& text) {
            warning = QString::fromStdString(text);
        };
        JournalRecord waited = Sample();
        waited.command = "waited";
        QVERIFY(journal.Append(waited));
        QVERIFY2(warning.contains("открыт другой программой"), qPrintable(warning));
        QCOMPARE(JournalLines(path).size(), 2);
        CloseFile(held);
        QVERIFY(journal.Append(Sample()));
        const QStringList lines = JournalLines(path);
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[2].contains(";waited;") && !lines[3].contains(";waited;"));
        QVERIFY(!QFile::exists(QString::fromStdString(PendingPath(path))));
    }

    // The journal and its radios/ folder follow a link only where every
    // other output would: never one another user planted in a shared folder.
    void plantedLinksRefused() {
        if (geteuid() != 0) {
            QSKIP("planting another user's link needs root");
        }
        TempFiles files;
        const std::string shared = files.Path("shared");
        QVERIFY(QDir().mkdir(QString::fromStdString(shared)));
        chmod(shared.c_str(), 01777);
        const std::string victim = files.Write("victim.csv", "keep");
        QVERIFY(QDir().mkdir(QString::fromStdString(files.Path("victims"))));
        const auto plant = [](const std::string& target, const std::string& link) {
            QCOMPARE(symlink(target.c_str(), link.c_str()), 0);
            QCOMPARE(lchown(link.c_str(), 65534, 65534), 0);
        };
        plant(victim, shared + "/journal.csv");
        plant(files.Path("victims"), shared + "/radios");
        Journal journal(shared + "/journal.csv");
        QString warning;
        journal.warn = [&warning](const std::string& text) {
            warning = QString::fromStdString(text);
        };
        QVERIFY(!journal.Append(Sample()));
        QVERIFY2(warning.contains("ссылка другого пользователя"), qPrintable(warning));
        QVERIFY(journal.KeepRadio("radio").empty());
        QVERIFY2(warning.startsWith("копия радиостанции не сохранена") &&
                     warning.contains("ссылка другого пользователя"),
                 qPrintable(warning));
        QCOMPARE(JournalLines(victim), QStringList{"keep"});
        QVERIFY(QDir(QString::fromStdString(files.Path("victims"))).isEmpty());
    }

    void keptRadiosNeverOverwriteEachOther() {
        TempFiles files;
        Journal journal(files.Path("journal.csv"));
        const std::string first = journal.KeepRadio("one");
        const std::string second = journal.KeepRadio("two");
        QVERIFY(!first.empty() && !second.empty() && first != second);
        std::set<std::string> many{first, second};
        for (int i = 0; i < 150; ++i) { // far more than a second's worth of reads
            many.insert(journal.KeepRadio("more"));
        }
        QCOMPARE(many.size(), std::size_t(152));
        QVERIFY(!many.contains(""));
        QVERIFY(QString::fromStdString(first).contains(
            QRegularExpression(R"(/radios/\d{4}-\d\d-\d\d_\d{6}(_\d+)?\.prg$)")));
        QFile kept(QString::fromStdString(first));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("one"));
    }

    // The local journal looked up: each filter picks its lines (an id is
    // the line's number), the header and a line cut short are no runs, and a
    // read's copy is its file in radios/.
    void localLookup() {
        TempFiles files;
        const std::string path = files.Path("journal.csv");
        Journal journal(path);
        // Read before the runs: they are on this day or, past midnight, after it.
        const std::string firstDay = JournalTime().substr(0, 10);
        JournalRecord r = Sample();
        r.unit = "SIM1";
        journal.Append(r); // line 2 (failed)
        r.result = kJournalOk;
        r.unit = "SIM2";
        journal.Append(r); // 3
        r.command = "read";
        r.configFile = journal.KeepRadio("the radio");
        journal.Append(r); // 4
        std::ofstream(path, std::ios::app)
            << "2026-01-15T10:00:00+03:00;zekt-cli;verify;ok;;/x.prg;other;;;;6.1.1;1.0;SIM1;"
               "default\r\n2026-01-16T10:00:00+03:00;zekt-cli;verify\r\n";
        const struct {
            JournalFilter filter;
            std::vector<std::string> ids;
        } cases[] = {
            {{}, {"2", "3", "4", "5"}},
            {{.unit = "SIM1"}, {"2", "5"}},
            {{.result = "ok"}, {"3", "4", "5"}},
            {{.since = firstDay}, {"2", "3", "4"}},
            {{.since = "2026-01-15", .until = "2026-01-15"}, {"5"}},
            {{.until = "2026-01-14"}, {}},
            {{.bench = "another bench"}, {}},
            {{.bench = BenchName(), .result = "failed"}, {"2"}},
            {{.configFileHash = Sha256Hex("abc")}, {"2", "3", "4"}},
        };
        for (const auto& c : cases) {
            const FoundRuns found = FindRuns({path, {}}, c.filter);
            QVERIFY(found.outcome.Ok());
            std::vector<std::string> ids;
            for (const SharedRecord& run : found.runs) {
                ids.push_back(run.id);
            }
            QCOMPARE(ids, c.ids);
        }
        QCOMPARE(FindRun({path, {}}, "4").runs.at(0).radioCopy, std::string("the radio"));
        QVERIFY(FindRun({path, {}}, "2").runs.at(0).radioCopy.empty());
        QVERIFY(FindRun({path, {}}, "6").runs.empty());
        QVERIFY(FindRuns({files.Path("none.csv"), {}}, {}).runs.empty());
        for (const JournalFilter& bad :
             {JournalFilter{.since = "2026-02-30"}, JournalFilter{.until = "2026-1-01"},
              JournalFilter{.result = "done"}}) {
            QVERIFY(!FindRuns({path, {}}, bad).outcome.Ok());
        }
        // Told to stop (a window that asked anew), a lookup ends without a run.
        const LookupStop stop{true};
        const FoundRuns stopped = FindRuns({path, {}}, {}, kLookupLimit, {}, &stop);
        QCOMPARE(stopped.outcome.Why(), std::string(kLookupStoppedText));
        QVERIFY(stopped.runs.empty() && stopped.total == 0);
    }

    void defaultPathFollowsXdg() {
        qputenv("XDG_DATA_HOME", "/data/home");
        QCOMPARE(DefaultJournalPath(), std::string("/data/home/zekt-programmer/journal.csv"));
        qunsetenv("XDG_DATA_HOME");
        qputenv("HOME", "/home/op");
        QCOMPARE(DefaultJournalPath(),
                 std::string("/home/op/.local/share/zekt-programmer/journal.csv"));
    }
};

QTEST_GUILESS_MAIN(JournalTest)
#include "JournalTest.moc"
