/*
 * Turns a client-year's annual accounts into the registry's XML. readRegistryInput() collects the
 * client, the header and the position values; registryDocument() picks the forms of the client's
 * form set, writes the root attributes and lets Writer add the Form elements in the order
 * formsOf() lists them. A value row finds its form by vid, which has to equal the form's ID as
 * text, and a value of 0 is not written. A form set without forms gives no document.
 */
#include "statutory/registryxml.h"

#include "core/settings.h"
#include "data/connection.h"
#include "data/session.h"
#include "data/sql.h"
#include "statutory/xmlreturns.h"

#include <QHash>

namespace kovra::statutory {

namespace {

const QString XsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString Statement = QStringLiteral(
    "Изјавувам, под морална, материјална и кривична одговорност, дека податоците во годишната сметка се точни и "
    "вистинити.");

// Where a form takes its AOP elements from: the four activity incomes, the rows under their
// position code, the rows under their aop number, or the rows as gross, adjustment and net.
enum class Fill { Activities, Positions, ByNumber, Adjusted };
// Which attribute comes first on a form: its ID, or its type (and on the
// forms of set 550 the two namespaces after them).
enum class FormAttributes { IdFirst, TypeFirst, TypeFirstWithNamespaces };

struct Form {
    int id;
    Fill fill;
    FormAttributes attributes;
    int bound = 0;   // of an adjusted form: the highest code with a gross value
};

// The list order is the order in the document. An empty list makes registryDocument() return
// nothing, so a new set needs a case here and, if its type code is fixed, a branch in aaType too.
std::vector<Form> formsOf(int obrazec)
{
    using A = FormAttributes;
    switch (obrazec) {
    case 450:
        return {{35, Fill::Activities, A::IdFirst}, {36, Fill::Positions, A::IdFirst},
                {37, Fill::Positions, A::IdFirst}, {38, Fill::Positions, A::IdFirst}};
    case 550:
        return {{16, Fill::ByNumber, A::TypeFirstWithNamespaces}, {31, Fill::Activities, A::TypeFirstWithNamespaces}};
    case 540:
        return {{14, Fill::Positions, A::IdFirst}, {13, Fill::Adjusted, A::IdFirst, 43},
                {12, Fill::Positions, A::IdFirst}, {15, Fill::Positions, A::IdFirst},
                {30, Fill::Activities, A::TypeFirst}};
    case 510:
        return {{7, Fill::Adjusted, A::IdFirst, 160}, {8, Fill::Positions, A::IdFirst},
                {9, Fill::Positions, A::IdFirst}, {28, Fill::Activities, A::TypeFirst}};
    default:
        return {};
    }
}

// Codes are compared as numbers, so "010" and "10" meet. A code that is no number ends the
// building of the document with AnnualError.
int codeNumber(const QString& caop)
{
    bool ok = false;
    const int n = caop.trimmed().toInt(&ok);
    if (!ok)
        throw AnnualError(QStringLiteral("Кодот на АОП \"%1\" не е број").arg(caop));
    return n;
}

// Appends forms to one Operation element. It keeps a reference to the input, which must outlive
// it; the element is a handle into the caller's document, so nothing has to be handed back.
class Writer {
public:
    Writer(const RegistryInput& in, QDomElement operation) : m_in(in), m_operation(operation) {}

    void form(const Form& f)
    {
        QDomElement e = office::appendElement(m_operation, QStringLiteral("Form"));
        const QString id = QString::number(f.id);
        const QString type = QStringLiteral("form-") + id;
        if (f.attributes == FormAttributes::IdFirst) {
            e.setAttribute(QStringLiteral("ID"), id);
            e.setAttribute(QStringLiteral("xsi:type"), type);
        } else {
            e.setAttribute(QStringLiteral("xsi:type"), type);
            e.setAttribute(QStringLiteral("ID"), id);
            if (f.attributes == FormAttributes::TypeFirstWithNamespaces) {
                e.setAttribute(QStringLiteral("xmlns"), registryNamespace());
                e.setAttribute(QStringLiteral("xmlns:xsi"), XsiNamespace);
            }
        }
        // aop() puts this type on the elements it writes, so it is set before the fill starts.
        m_type = QStringLiteral("aop-form-") + id;
        switch (f.fill) {
        case Fill::Activities:
            for (int i = 0; i < 4; ++i)
                if (m_in.prihod[i] > 0)
                    aop(e, {{"ID", QString::number(m_in.dejnost[i])}, {"Current", QString::number(m_in.prihod[i])}});
            break;
        case Fill::Positions:
        case Fill::ByNumber:
            // ByNumber writes the row's aop number as the ID, Positions the caop text as it is
            // stored.
            for (const RegistryInput::Row& r : m_in.rows)
                if (r.vid == id && r.tekovna3 != 0)
                    aop(e, {{"ID", f.fill == Fill::ByNumber ? QString::number(r.aop) : r.caop},
                            {"Current", QString::number(r.tekovna3)}});
            break;
        case Fill::Adjusted:
            adjusted(e, id, f.bound);
            break;
        }
    }

private:
    void aop(QDomElement form, std::initializer_list<std::pair<const char*, QString>> attributes)
    {
        QDomElement e = office::appendElement(form, QStringLiteral("AOP"));
        for (const auto& [name, value] : attributes)
            e.setAttribute(QLatin1String(name), value);
        e.setAttribute(QStringLiteral("xsi:type"), m_type);
    }

    // A gross position up to the bound is written with its value
    // adjustment (the "isp" row of the same code) and the net; above the
    // bound only its value. The adjustment rows themselves are not written.
    void adjusted(QDomElement form, const QString& id, int bound)
    {
        // Collected in a pass of its own, because the rows arrive sorted by aop and then isp,
        // which puts a gross row ahead of its adjustment. If a code occurs twice, the last row
        // wins.
        QHash<int, qint64> adjustment;
        for (const RegistryInput::Row& r : m_in.rows)
            if (r.vid == id && r.tekovna3 != 0 && r.isp == u"isp") {
                const int n = codeNumber(r.caop);
                if (n >= 1 && n <= bound)
                    adjustment.insert(n, r.tekovna3);
            }
        for (const RegistryInput::Row& r : m_in.rows) {
            if (r.vid != id || r.tekovna3 == 0 || !r.isp.isEmpty())
                continue;
            const int n = codeNumber(r.caop);
            if (n <= bound) {
                // A code without an adjustment reads 0, so its net equals the gross. Gross 5000
                // with adjustment 1200 gives Bruto 5000, Change 1200, Current 3800.
                const qint64 change = adjustment.value(n);
                aop(form, {{"ID", r.caop},
                           {"Bruto", QString::number(r.tekovna3)},
                           {"Change", QString::number(change)},
                           {"Current", QString::number(r.tekovna3 - change)}});
            } else {
                aop(form, {{"ID", r.caop}, {"Current", QString::number(r.tekovna3)}});
            }
        }
    }

    const RegistryInput& m_in;
    QDomElement m_operation;
    QString m_type;
};

} // namespace

QString registryNamespace()
{
    // The root and the forms of set 550 both ask here, so they carry the same namespace; the
    // default applies when the setting is absent.
    return core::Settings::instance().value(QStringLiteral("statutory.registry_namespace"),
                                            QStringLiteral("urn:registry:annual-account"));
}

QString registryFileName(int obrazec) { return QString::number(obrazec) + QStringLiteral(".xml"); }

// The client row is read first because its obrazec is a parameter of the last query. Without a
// client or header row the fields keep their initial values and reading goes on.
RegistryInput readRegistryInput(data::Connection& c, const data::Session& s)
{
    RegistryInput in;
    in.godina = s.godina;
    in.client = s.client;
    {
        data::ResultSet rs = c.query(data::Sql("select obrazec, cl_mb, cl_ime from clients where knig=? and client=?",
                                               {s.knig, s.client}));
        if (rs.next()) {
            // Text that is no number becomes 0, for which formsOf() has no forms.
            in.obrazec = rs.text(0).trimmed().toInt();
            in.cl_mb = rs.text(1);
            in.cl_ime = rs.text(2);
        }
    }
    {
        data::ResultSet rs = c.query(data::Sql(
            "select dokument, period, meseci, aatip, dejnost0, dejnost1, dejnost2, dejnost3,"
            " prihod0, prihod1, prihod2, prihod3 from xml03 where kcg=?",
            {s.kcg()}));
        if (rs.next()) {
            in.dokument = rs.text(0);
            in.period = rs.text(1);
            in.meseci = rs.text(2);
            in.aatip = rs.text(3);
            // Columns 4 to 7 hold the activities and 8 to 11 their incomes, so one index pairs the
            // two.
            for (int i = 0; i < 4; ++i) {
                in.dejnost[i] = rs.value(4 + i).toInt();
                in.prihod[i] = rs.value(8 + i).toLongLong();
            }
        }
    }
    // The left join keeps values without a definition; their caop and vid come as empty text,
    // which equals no form ID, so they are read but not written. The sort order is also the order
    // of the AOP elements.
    data::ResultSet rs = c.query(data::Sql(
        "select a.aop, a.isp, coalesce(b.caop, ''), coalesce(b.vid, ''), a.tekovna3 from xml02 a"
        " left join xml00 b on b.obrazec=? and b.godina=? and b.aop=a.aop and b.isp=a.isp"
        " where a.kcg=? order by a.aop, a.isp, a.idxml02",
        {in.obrazec, s.godina, s.kcg()}));
    while (rs.next())
        in.rows.push_back({rs.value(0).toInt(), rs.text(1), rs.text(2), rs.text(3), rs.value(4).toLongLong()});
    return in;
}

std::optional<office::XmlDocument> registryDocument(const RegistryInput& in)
{
    const std::vector<Form> forms = formsOf(in.obrazec);
    if (forms.empty())
        return std::nullopt;
    office::XmlDocument doc = newReturn();
    QDomElement root = doc.createRoot(QStringLiteral("AnnualAccount"));
    // Three sets have a fixed type code; set 510 takes the one stored in the header.
    const QString aaType = in.obrazec == 450   ? QStringLiteral("122")
                           : in.obrazec == 540 ? QStringLiteral("21")
                           : in.obrazec == 550 ? QStringLiteral("22")
                                               : in.aatip;
    // order550 addresses this array by index, so adding or moving an entry means renumbering that
    // table and checking the loop bound of 10.
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("xmlns:xsi"), XsiNamespace},
        {QStringLiteral("xmlns"), registryNamespace()},
        {QStringLiteral("AATypeID"), aaType},
        {QStringLiteral("DocTypeID"), in.dokument},
        {QStringLiteral("LEID"), in.cl_mb},
        {QStringLiteral("UnitID"), QString()},
        {QStringLiteral("Year"), QString::number(in.godina)},
        {QStringLiteral("StatChangeTypeID"), QStringLiteral("1")},
        {QStringLiteral("Period"), in.period},
        {QStringLiteral("WorkingMonths"), in.meseci},
    };
    // Set 550 names them in another order.
    static const int order550[] = {2, 3, 4, 8, 7, 5, 9, 6, 1, 0};
    // For set 550 the first entries taken are 2, 3 and 4, that is AATypeID, DocTypeID and LEID,
    // and the two namespaces come last.
    for (int i = 0; i < 10; ++i) {
        const auto& [name, value] = values[in.obrazec == 550 ? order550[i] : i];
        root.setAttribute(name, value);
    }
    QDomElement operation = office::appendElement(root, QStringLiteral("Operation"));
    operation.setAttribute(QStringLiteral("ID"), QString::number(in.obrazec));
    Writer w(in, operation);
    for (const Form& f : forms)
        w.form(f);
    office::appendElement(root, QStringLiteral("Statement"), Statement);
    return doc;
}

} // namespace kovra::statutory
