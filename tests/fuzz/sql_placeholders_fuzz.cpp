// The placeholder readers of data::Sql (UTF-8 statements) and of a dataset's
// `:name` parameters (ParamList): every `?` and `:name` outside quotes and
// comments takes its value, the rest of the text is sent as written, and a
// `?` without a value (or a value without a `?`) is refused.

#include "fuzz.h"

#include "data/connection.h"
#include "data/placeholders_p.h"
#include "data/query.h"
#include "data/sql.h"

#include <stdexcept>
#include <vector>

using namespace kovra::data;

namespace {

struct Slot {
    qsizetype at;
    qsizetype length;
};

template <class View>
std::vector<Slot> slotsOf(View text)
{
    std::vector<Slot> found;
    detail::scanPlaceholders(text, [&](qsizetype at, qsizetype length) {
        FUZZ_CHECK(at >= 0 && length >= 1 && at + length <= text.size());
        FUZZ_CHECK(found.empty() || at >= found.back().at + found.back().length);
        FUZZ_CHECK(detail::unit(text[at]) == (length == 1 ? u'?' : u':'));
        found.push_back({at, length});
    });
    return found;
}

void checkSql(const QByteArray& text, Connection& conn)
{
    const std::vector<Slot> found = slotsOf(QByteArrayView(text));
    // Integers, whose literals need no live link: `?` number k gets 1000+k,
    // a name the index of its first occurrence.
    QVariantList values;
    QList<QByteArray> names;
    QByteArray expected;
    qsizetype pos = 0;
    for (const Slot& s : found) {
        expected += text.mid(pos, s.at - pos);
        pos = s.at + s.length;
        if (s.length == 1) {
            values << 1000 + int(values.size());
            expected += QByteArray::number(values.size() - 1 + 1000);
            continue;
        }
        const QByteArray name = text.mid(s.at + 1, s.length - 1).toLower();
        if (!names.contains(name))
            names << name;
        expected += QByteArray::number(names.indexOf(name));
    }
    expected += text.mid(pos);

    Sql sql(text, values);
    FUZZ_CHECK(sql.text() == text);
    for (qsizetype k = 0; k < names.size(); ++k)
        sql.bind(names.at(k), int(k));
    FUZZ_CHECK(sql.render(conn) == expected);

    if (!values.isEmpty()) {
        QVariantList fewer = values;
        fewer.removeLast();
        Sql short_(text, fewer);
        for (qsizetype k = 0; k < names.size(); ++k)
            short_.bind(names.at(k), int(k));
        bool refused = false;
        try {
            short_.render(conn);
        } catch (const std::logic_error&) {
            refused = true;
        }
        FUZZ_CHECK(refused);
    }
    bool refused = false;
    try {
        sql.bind("no such name at all", 1);
    } catch (const std::logic_error&) {
        refused = true;
    }
    FUZZ_CHECK(refused);
}

void checkParams(const QString& text, Connection& conn)
{
    std::vector<Slot> named;
    for (const Slot& s : slotsOf(QStringView(text)))
        if (s.length > 1)
            named.push_back(s);
    ParamList params;
    params.parse(text);
    FUZZ_CHECK(params.count() == int(named.size()));
    QByteArray expected;
    QString numbered;
    QStringList distinct;
    qsizetype pos = 0;
    for (size_t i = 0; i < named.size(); ++i) {
        const Slot& s = named[i];
        FUZZ_CHECK(params.at(int(i)).name() == text.mid(s.at + 1, s.length - 1));
        expected += QStringView(text).mid(pos, s.at - pos).toUtf8() + "NULL";
        const QString name = params.at(int(i)).name().toLower();
        if (!distinct.contains(name))
            distinct << name;
        numbered += text.mid(pos, s.at - pos) + u'?' + QString::number(distinct.indexOf(name) + 1);
        pos = s.at + s.length;
    }
    expected += QStringView(text).mid(pos).toUtf8();
    numbered += QStringView(text).mid(pos);
    FUZZ_CHECK(params.substitute(conn) == expected);
    QStringList names;
    FUZZ_CHECK(params.numbered(&names) == numbered);
    FUZZ_CHECK(names == distinct);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Never opened: the values used here need no escaping by the server's client.
    static Connection conn;
    const QByteArray text = kovra::fuzz::bytes(data, size);
    checkSql(text, conn);
    checkParams(QString::fromUtf8(text), conn);
    return 0;
}
