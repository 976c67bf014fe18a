#pragma once
// Hands one bill's receipts to the workstation's register by its device
// kind: kinds "S" and "S5" through the fiscal library, every other known
// kind as a receipt file in the hand-over folder followed by the kind's
// program. A regular receipt goes first; the void one only after the
// regular one was taken.
//
// A bill's first receipt that may have printed without our knowing it (the
// register did not answer, the kind's program did not start after its file
// was written) stays on record in the hand-over folder (unsettled.txt) until
// it is settled: before anything more goes to that register, it is asked
// what it printed last, and a bill found printed is not printed again. A
// receipt file still waiting in the folder is never written over for the
// same bill. See docs/devices.md.
//
// Settings:
//   fiscal.folder            the hand-over folder (default: "fiscal" under the working folder)
//   fiscal.program.<kind>    the kind's program: absolute path and arguments
//   fiscal.report_program.<kind>  the program of the kind's report command
//                            files, when not the receipts' one
//   fiscal.handover_wait     seconds to wait for the program of a regular
//                            receipt before the void one overwrites its file (30)

#include "devices/fiscal_library.h"
#include "devices/receipt_files.h"

#include <QStringList>

#include <functional>

namespace kovra::devices {

struct FiscalJob {
    QString kind;
    int port = 1;
    // The bill the receipts belong to, sent with them; empty: the job is
    // not kept on record and an earlier attempt is not looked into.
    QString bill;
    FiskStavki regular;
    core::Currency cash;
    core::Currency card;
    FiskStavki storno;
    ReceiptContext context;
    // The receipt files of another kind written for this one (its own
    // program still takes them); empty: the kind's own. The cash invoice of
    // a DS register writes the D12 files.
    QString writers;
};

struct FiscalOutcome {
    bool regularSent = false;
    bool voidSent = false;
    // The bill had a void receipt that did not go out (refused, unanswered,
    // not written, or held back because the regular one's program had not
    // ended).
    bool voidFailed = false;
    // Nothing was sent: the job was refused before the first receipt (kind,
    // line count, a missing program or setting, an earlier receipt whose
    // fate is not known).
    bool refusedUpFront = false;
    // The bill's first receipt had printed at an earlier attempt that got
    // no answer: it counts as sent and was not printed again.
    bool printedBefore = false;
    // What the operator is told, each naming the kind and the reason.
    QStringList problems;

    // The bill counts as fiscalised: its regular receipt was taken (a
    // failed void receipt after it does not undo that), or it had only a
    // void receipt and that was taken.
    bool billSent() const;
};

class FiscalDispatch {
public:
    explicit FiscalDispatch(FiscalLibrary& library);

    // The status bar while a receipt file is written; may be empty.
    std::function<void(const QString&)> status;

    FiscalOutcome send(const FiscalJob& job);

    // A report or service operation on the register of `kind` at `port`:
    // kinds S and S5 through the library's command, the others as the
    // kind's command file in the hand-over folder (written whole) followed
    // by its program (fiscal.report_program.<kind>, else
    // fiscal.program.<kind>). regularSent tells it went; a kind without
    // the command sends nothing and reports nothing.
    FiscalOutcome sendReport(const QString& kind, int port, const ReportRequest& request);

    // Why a bill with that many regular and void lines cannot go out to a
    // register of that kind at all (unknown kind, more lines than one
    // receipt takes), or empty.
    static QString refusal(const QString& kind, int regularLines, int voidLines);

    // The hand-over folder, created when missing.
    static QString folder();
    static constexpr int kDefaultWaitSeconds = 30;

private:
    struct FileTarget;
    enum class Handed { NotWritten, Written, Started };
    static const FileTarget* fileTarget(const QString& kind);
    FiscalOutcome sendToLibrary(const FiscalJob& job);
    FiscalOutcome sendAsFiles(const FiscalJob& job);
    Handed handOver(const FiscalJob& job, const QStringList& command, const QByteArray& content, bool isVoid,
                    bool waitForProgram, FiscalOutcome& outcome);

    FiscalLibrary& m_library;
};

} // namespace kovra::devices
