#pragma once
// Taking documents over: which document keys a client may take lines from,
// the key of the linked client's document, and the workbooks of "Импорт
// ПЛТ 1" read whole into rows and the lines each row gives. Pure functions
// and a file reader; Dm1Goods (dm1_goods_takeover.cpp) writes what they give.

#include "core/currency.h"
#include "data/session.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace kovra::goods {

// Whether `dokbroj1` is a document key of the session's tenant: its first
// part, up to the first "#", is the tenant's code as a whole (tenant 1001
// does not own a key of tenant 10011). Another client or year of the tenant
// is its own; an empty key is not.
bool ownDocumentKey(const QString& dokbroj1, const data::Session& s);

// The key of the linked client's document: the session's tenant, client
// `client2`, the session's year, the warehouse typed (its search key), the
// kind and the number typed.
QString linkedDocumentKey(const data::Session& s, int client2, const QString& typedMag, const QString& dok,
                          const QString& typedBroj);

// ---- "Импорт ПЛТ 1"

// One row of the workbook (from row 2 while column B is filled).
struct Plt1Row {
    int row = 0;
    QString partner;     // H: the partner's name
    QDate data;          // E
    QString faktura;     // G, or the date's "dd-MM" when empty
    core::Currency m, n, o, p, s, t;   // columns M, N, O, P, S, T
};

// A line a row gives: item "1" from N and P (retail price from T), item "2"
// from M and O (retail price from S).
struct Plt1Line {
    QString itemno;
    core::Currency cena01;   // without VAT; also cena1, iznos01, iznos1
    core::Currency cena02;   // with VAT; also cena2, iznos02, iznos2
    core::Currency cena3;    // retail price; iznos3 for the quantity 1
};
// The lines of one row, none when N and M are 0.
std::vector<Plt1Line> plt1Lines(const Plt1Row& r);

struct Plt1Workbook {
    bool ofLayout = false;   // A1 is "DOKRE" and L1 "RABAT"
    QList<Plt1Row> rows;
};
// The first sheet read whole. A cell that must be a number or a date and is
// not is a core::FileError naming the file and the row.
Plt1Workbook readPlt1(const QString& path);

// The workbooks ("*.xls", "*.xlsx") of the import folder (setting
// folders.import, else "import" in the working folder), by name.
QString plt1Folder();
QStringList plt1Files(const QString& folder);

// The workbook's content as a hash: the same workbook under another name is
// the same import.
QString contentHash(const QString& path);

} // namespace kovra::goods
