#pragma once
// The tax office's error report on a monthly XML calculation, pasted back as
// text: each report line may name an employee by personal identity number
// ("MESSAGE: " and 13 digits) and a line of the file ("LINE NUMBER:" and a
// number). A line of the file leads to the employee whose block holds it and
// to the elements of the period block around it.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kovra::payroll {

// A location named by the report: a line of the file, or an employee.
struct MpinErrorLocation {
    int linija = 0;   // line of the file, counted from 0 (the declaration)
    QString emb;      // personal identity number
    friend bool operator==(const MpinErrorLocation&, const MpinErrorLocation&) = default;
};

// The report's locations in the order they stand. The 13 characters right
// after "MESSAGE: " give an employee when all are digits; those right after
// "LINE NUMBER:", blanks around them ignored, give a line when they read as
// a whole number above 0. One report line can give both.
std::vector<MpinErrorLocation> parseMpinErrors(const QString& report);

// What a line of the file shows.
struct MpinLineView {
    struct Element {
        QString name;
        QString value;
        bool current = false;   // the line asked for
    };
    int line = 0;
    QString value;                  // the line's value, between its first '>' and the next '<'
    QString emb;                    // the employee of the block that holds the line; empty in the header part
    std::vector<Element> period;    // the period block that holds the line; empty outside one
};

// Line n of the file's lines; nothing for n not above 0 or past the last line.
std::optional<MpinLineView> mpinLine(const QStringList& lines, int n);

// The first line from `from` on that holds `text`; -1 when none does. A hit
// on line 0 (the declaration) leads nowhere: mpinLine refuses it.
int findMpinLine(const QStringList& lines, const QString& text, int from = 0);

// The value of an element line: between its first '>' and the next '<'.
QString mpinValue(const QString& line);

} // namespace kovra::payroll
