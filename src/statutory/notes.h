#pragma once
// The notes to the annual accounts of the session's client: the text notes,
// and the rows of notes 7 to 20 whose amounts are formulas over the
// balances of the last first calculation. Notes 7-9 have five amount
// columns (the kinds of asset of the note's table); notes 10-20 one formula
// giving the current year (iznos1) and the previous year (iznos2).

#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::data {
class Connection;
}

namespace kovra::statutory {

class AnnualAccounts;
class Dm3Statutory;

inline constexpr int NoteColumns = 5;

// The caption of a note row: "[T]" the year, "[P]" the year before; a
// heading (kind "A") preceded by its note's number and ". ", a sub-heading
// ("B") indented by three blanks, any other row by six.
QString noteCaption(const QString& opis, const QString& vid, int grp, int godina);

// A formula of notes 10-20 for the previous year: "#" before the first
// digit of every run of digits of an account operand. A number operand
// (one holding "." or ",") and an operand already marked stay as they are.
QString previousYearFormula(const QString& formula);

// The captions of the columns of note 7, 8 or 9, written into the heading
// row's formulas; an empty one leaves that formula as it is.
QStringList noteColumnCaptions(int grp);

class AnnualNotes {
public:
    AnnualNotes(data::Connection& conn, Dm3Statutory& dm, AnnualAccounts& accounts)
        : m_conn(conn), m_dm(dm), m_accounts(accounts)
    {
    }

    // "Рефреш белешки": the client's text-notes row and every missing note
    // row made, the headings of notes 7-9 given their column captions and
    // every amount computed for the session's client-year, all in one
    // transaction after every formula evaluated (a formula that stops
    // writes nothing and names its note row). The first calculation runs
    // first when the balances are not the session's client-year's. The
    // locks of notes 7-9 are off while it runs and set again after.
    void refresh(const std::function<void(const QString&)>& status = {});

    // Every "V" row of notes 7-9 (or 10-20) takes the recommended formulas
    // that are not empty; each row is saved with its amounts.
    void takeRecommended(bool notes7to9);

    // A double click on the recommended formula `k` (1..5) of the current
    // row: copied into formula k and saved when it is not empty.
    void copyRecommended(bool notes7to9, int k);

    // Every text note of client `other` of the tenant copied onto the
    // session client's row (made when missing). False when `other` is no
    // number above 0 or has no notes.
    bool takeFromClient(const QString& other);

    // The text fields, in their order, from `forma` to `rizik6`.
    static const QStringList& textFields();
    // The fields of textFields() that hold free text of several lines.
    static const QStringList& memoFields();

private:
    void ensureTextRow();

    data::Connection& m_conn;
    Dm3Statutory& m_dm;
    AnnualAccounts& m_accounts;
};

} // namespace kovra::statutory
