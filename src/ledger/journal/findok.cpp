/*
 * Sets up the queries, write rules and field handlers through which partners' finance documents in
 * dok1 are entered, either by kind and date or on one partner's card. Qfin1 lists the dates and is
 * the master of Qfin2, so a stored or deleted document reopens Qfin1 and moves it to that
 * document's date. Field changes cascade: a partner number builds the partner key, the key fetches
 * the name, and a total is split into base and VAT. setUpFindok must run before a handler looks
 * something up, and scope must be current, since write rules and new rows take their values from
 * it.
 */
#include "ledger/journal/findok.h"

#include "core/text.h"
#include "data/guard.h"
#include "data/sql.h"
#include "shell/dm1shell.h"

namespace kovra::ledger {

using data::Dataset;
using data::Field;
using data::FieldType;

VatSplit splitVat(core::Currency vkup, core::Currency ddvp)
{
    const core::Currency hundred = core::Currency::fromUnits(100);
    VatSplit s;
    // With 1000 at 18 percent, 1000 * 100 / 118 is 847.4576, so the base is 847 and the VAT 1000 -
    // 847 = 153. Taking the VAT as the rest makes the two add up to the rounded total, whatever
    // the rate.
    s.osn = (vkup * hundred / (hundred + ddvp)).roundToUnits();
    s.ddv = vkup.roundToUnits() - s.osn;
    return s;
}

Dm1Findok::Dm1Findok()
{
    Qdok_fin.setObjectName(QStringLiteral("Qdok_fin"));
    Qdok_fin.setSql(QStringList{"select * from dok", "where vid in (8,9)", "order by red"});
    Qdok_fin.setReadOnly(true);

    Qfin1.setObjectName(QStringLiteral("Qfin1"));
    // One row per date, with the number and the sums of its documents. The columns kcg, dok and
    // data bear the names of Qfin2's parameters, so the row under the cursor can select Qfin2's
    // documents.
    Qfin1.setSql(QStringList{
        "select a.kcg,a.dok,data,count(dok) as kolku,  sum(dolguva_f) as dolguva_f,sum(pobaruva_f) as pobaruva_f from dok1 a",
        "where (a.kcg=:kcg) and (a.dok=:dok_fin)", "group by kcg,dok,data", "order by data"});
    Qfin1.setReadOnly(true);

    Qfin2.setObjectName(QStringLiteral("Qfin2"));
    Qfin2.setSql(QStringList{"select a.*, b.fir_ime from dok1 a", "left outer join firmi b on (b.cfirma=a.cfirma)",
                             "where (a.kcg=:kcg) and (a.dok=:dok) and (a.data=:data)"});
    // The select joins firmi for the partner's name, so the one table that takes the writes has to
    // be named.
    Qfin2.setUpdatingTable(QStringLiteral("dok1"));
    Qfin2.setMasterSource(&DQfin1);

    Qfindir.setObjectName(QStringLiteral("Qfindir"));
    Qfindir.setSql(QStringList{"select * from dok1 a",
                               "where (a.kcg=:kcg) and (a.mag='mf') and (a.firma=:firma) and (a.dok=:dokument)",
                               "order by data"});
    Qfindir.setUpdatingTable(QStringLiteral("dok1"));

    Qfir_del.setObjectName(QStringLiteral("Qfir_del"));
    Qfir_del.setSql(QStringList{"select * from fir_del", "where cfirma=:cfirma", "order by firdel"});

    // Finance documents of the year: the ledger's with the finance right, a
    // partner's direct entries (the goods finance tab's) with it or the
    // goods right; a posted one (its voucher number in nalog) is not changed.
    for (auto [q, right] : {std::pair{&Qfin2, data::Right("f01")}, std::pair{&Qfindir, data::Right("f01").orAll({"f02"})}})
        q->setWriteRule([this, q, right] {
            // Built inside the handler, not once here, so it reads the scope as it is at the time
            // of the write.
            data::WriteRule rule(scope.session(QString()), right, data::WriteScope::Year);
            const QVariant id = q->fieldByName(QStringLiteral("iddok1"))->value();
            // A new row has no id yet, and a null id converts to 0: there is no stored document
            // whose posting could be checked.
            if (id.toLongLong() > 0)
                rule.unposted("dok1", "iddok1", id);
            return rule;
        });
    // Delivery points belong to the partners: the right that deletes
    // partners changes them.
    Qfir_del.setWriteRule([this] {
        return data::WriteRule(scope.session(QString()), data::Right("f01").orAll({"f02"}), data::WriteScope::Any);
    });
    Qfin2.onNewRecord = [this](Dataset& ds) { Qfin2NewRecord(ds); };
    Qfin2.afterPost = [this](Dataset& ds) { Qfin2AfterPost(ds); };
    // The date is kept before the delete, because Qfin2AfterDelete can no longer read it from the
    // removed row.
    Qfin2.beforeDelete = [this](Dataset& ds) { m_lastDate = ds.fieldByName(QStringLiteral("data"))->asDate(); };
    Qfin2.afterDelete = [this](Dataset& ds) { Qfin2AfterDelete(ds); };
    Qfindir.onNewRecord = [this](Dataset& ds) { QfindirNewRecord(ds); };
    // Both queries share these handlers, so a handler reaches its row through the field's own data
    // set.
    for (data::Query* q : {&Qfin2, &Qfindir}) {
        q->addDataField(QStringLiteral("firma"), FieldType::Integer)->onChange = [this](Field& f) { firmaChange(f); };
        q->addDataField(QStringLiteral("cfirma"), FieldType::String, 22)->onChange = [this](Field& f) { cfirmaChange(f); };
        q->addDataField(QStringLiteral("vkup1"), FieldType::Currency)->onChange = [this](Field& f) { vkup1Change(f); };
        q->addDataField(QStringLiteral("vkup2"), FieldType::Currency)->onChange = [this](Field& f) { vkup2Change(f); };
    }
    Qfir_del.addDataField(QStringLiteral("firdel"), FieldType::String, 5)->onChange = [this](Field& f) {
        Qfir_delfirdelChange(f);
    };
}

Dm1Findok::Dm1Findok(shell::Dm1Shell& shell) : Dm1Findok()
{
    using data::Query;
    using data::Session;
    setUpFindok(data::Connection::main());
    for (Query* q : {&Qfin1, &Qfin2, &Qfindir})
        shell.activation.followDataset(q, [](Query& q, const Session& s) { q.setParam(QStringLiteral("kcg"), s.kcg()); });
    shell.activation.onActivation([this, &shell](const Session& s, bool) {
        scope = PostingScope::fromSession(s);
        liveServer = shell.liveServer();
    });
}

void Dm1Findok::setUpFindok(data::Connection& conn)
{
    // The handlers' lookups and hasDeliveryPoints use this pointer, which is null until here.
    m_conn = &conn;
    for (data::Query* q : {&Qdok_fin, &Qfin1, &Qfin2, &Qfindir, &Qfir_del})
        q->setConnection(&conn);
}

void Dm1Findok::openFin1()
{
    Qfin1.close();
    Qfin1.setParam(QStringLiteral("kcg"), scope.kcg());
    Qfin1.setParam(QStringLiteral("dok_fin"), dok_fin);
    // Qfin2 gets the new scope before its master opens, so the rows it reads for the master's date
    // belong to the same scope.
    Qfin2.setParam(QStringLiteral("kcg"), scope.kcg());
    Qfin1.open();
    if (!Qfin2.isActive())
        Qfin2.open();
}

void Dm1Findok::openFindir(int firma, const QString& dokument)
{
    Qfindir.close();
    Qfindir.setParam(QStringLiteral("kcg"), scope.kcg());
    // QfindirNewRecord reads firma and dokument back from these parameters, so a new row belongs
    // to the card that is open.
    Qfindir.setParam(QStringLiteral("firma"), firma);
    Qfindir.setParam(QStringLiteral("dokument"), dokument);
    Qfindir.open();
}

bool Dm1Findok::hasDeliveryPoints(const QString& cfirma)
{
    return m_conn->scalar(data::Sql("SELECT COUNT(*) FROM fir_del WHERE cfirma=?", {cfirma}))
               .toInt() > 0;
}

// Fills what both kinds of new row share and leaves dok and data to the caller. The mag value
// tells the two apart: Qfindir selects on mf, so a card's row stored with another value would not
// show up there again.
void Dm1Findok::fillCommon(Dataset& ds, const QString& mag)
{
    ds.fieldByName(QStringLiteral("knig"))->setAsInteger(scope.knig);
    ds.fieldByName(QStringLiteral("godina"))->setAsInteger(scope.godina);
    ds.fieldByName(QStringLiteral("client"))->setAsInteger(scope.client);
    ds.fieldByName(QStringLiteral("mag"))->setAsString(mag);
    ds.fieldByName(QStringLiteral("vreme"))->setAsDateTime(QDateTime::currentDateTime());
    ds.fieldByName(QStringLiteral("kcg"))->setAsString(scope.kcg());
    ds.fieldByName(QStringLiteral("magdok"))->setAsString(QString());
    ds.fieldByName(QStringLiteral("user_id"))->setAsString(scope.userId);
    ds.fieldByName(QStringLiteral("imarabat"))->setAsInteger(0);
}

void Dm1Findok::Qfin2NewRecord(Dataset& ds)
{
    fillCommon(ds, QStringLiteral("FF"));
    // The kind under the cursor of Qdok_fin goes first; dok_fin serves when that list is closed or
    // empty.
    ds.fieldByName(QStringLiteral("dok"))->setAsString(
        Qdok_fin.isActive() && !Qdok_fin.isEmpty() ? Qdok_fin.fieldByName(QStringLiteral("dok"))->asString() : dok_fin);
    // The carried date wins; before anything was carried in this run, the
    // date under the list's cursor, or today for an empty list.
    QDate date = prendata2;
    if (!date.isValid())
        date = Qfin1.isActive() && !Qfin1.isEmpty() ? Qfin1.fieldByName(QStringLiteral("data"))->asDate()
                                                    : QDate::currentDate();
    ds.fieldByName(QStringLiteral("data"))->setAsDate(date);
    ds.fieldByName(QStringLiteral("opis"))->setAsString(prenopis2);
}

// Reopens the date list, because its counts and sums are grouped on the server, and puts the
// cursor back on the given date. After the last document of a date is deleted, that date has no
// row left to locate.
void Dm1Findok::followDate(const QDate& date)
{
    Qfin1.disableControls();
    Qfin1.close();
    Qfin1.open();
    if (Qfin1.fieldByName(QStringLiteral("data"))->asDate() != date)
        Qfin1.locate(QStringLiteral("data"), date);
    Qfin1.enableControls();
}

void Dm1Findok::Qfin2AfterPost(Dataset& ds)
{
    // Date and description are taken before followDate, which moves the master and with it the
    // rows of Qfin2.
    const QDate date = ds.fieldByName(QStringLiteral("data"))->asDate();
    prendata2 = date;
    prenopis2 = ds.fieldByName(QStringLiteral("opis"))->asString();
    followDate(date);
}

void Dm1Findok::Qfin2AfterDelete(Dataset&)
{
    followDate(m_lastDate);
}

void Dm1Findok::QfindirNewRecord(Dataset& ds)
{
    // Without a partner, or on a backup server, the new row is given up before a field is filled.
    const int firma = Qfindir.paramByName(QStringLiteral("firma")).asInteger();
    if (firma == 0 || !liveServer)
        ds.abortSilently();
    fillCommon(ds, QStringLiteral("mf"));
    ds.fieldByName(QStringLiteral("dok"))->setAsString(Qfindir.paramByName(QStringLiteral("dokument")).asString());
    ds.fieldByName(QStringLiteral("data"))->setAsDate(QDate::currentDate());
    ds.fieldByName(QStringLiteral("firma"))->setAsInteger(firma);
}

void Dm1Findok::firmaChange(Field& f)
{
    // A group G and partner 45 give the key G#45. Setting it is what leads on to cfirmaChange and
    // the partner's name.
    f.dataset()->fieldByName(QStringLiteral("cfirma"))->setAsString(scope.kn_fgr + u'#' + f.asString());
}

void Dm1Findok::cfirmaChange(Field& f)
{
    // The name comes from a join and need not be among the data set's fields. A key that firmi
    // lacks gives an empty name, so the previous partner's name does not stay.
    Field* name = f.dataset()->findField(QStringLiteral("fir_ime"));
    if (!name)
        return;
    name->setAsString(
        m_conn->scalar(data::Sql("SELECT fir_ime FROM firmi WHERE cfirma=? LIMIT 1", {f.asString()})).toString());
}

// Splits the total in f by the rate of the given tariff and stores the parts in the two named
// fields of the same row. The total itself keeps its decimals: 1000.50 stays, while base and VAT
// add up to 1000.
void Dm1Findok::splitTotal(Field& f, int tariff, const char* osn, const char* ddv)
{
    const QVariant rate = m_conn->scalar(data::Sql("SELECT ddvp FROM ddvtarifi WHERE ddvt=?", {tariff}));
    // Without the tariff there is no rate to split by: base and VAT stay.
    if (!rate.isValid())
        return;
    const VatSplit s = splitVat(f.asCurrency(), rate.value<core::Currency>());
    f.dataset()->fieldByName(QLatin1String(osn))->setAsCurrency(core::Currency::fromUnits(s.osn));
    f.dataset()->fieldByName(QLatin1String(ddv))->setAsCurrency(core::Currency::fromUnits(s.ddv));
}

void Dm1Findok::vkup1Change(Field& f)
{
    splitTotal(f, 1, "osn1", "ddv1");
}

void Dm1Findok::vkup2Change(Field& f)
{
    splitTotal(f, 2, "osn2", "ddv2");
}

void Dm1Findok::Qfir_delfirdelChange(Field& f)
{
    // Writing the key back changes the field again; the comparison ends that second round once the
    // text equals its own key.
    const QString key = core::mb_en2(f.asString());
    if (key != f.asString())
        f.setAsString(key);
}

} // namespace kovra::ledger
