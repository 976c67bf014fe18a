/*
 * Checks XML writing and reading from both ends. Documents are built with XmlDocument and the
 * append helpers, then compared as bytes or parsed back with readXml() and readXmlFile() to see
 * that text, attributes and namespaces survive. The exact byte comparisons fix the declaration,
 * the encoding and the absence of added whitespace. Failures are expected as FileError, with a
 * message that tells the reader where in the input to look.
 */
#include "core/errors.h"
#include "office/xml.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kovra::office;

TEST(Xml, Utf16WithBomReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("faktura.xml"));
    const QString ns = QStringLiteral("urn:kovra:test:invoice");
    XmlDocument doc(XmlEncoding::Utf16);
    QDomElement root = doc.createRoot(QStringLiteral("Faktura"), ns);
    declareNamespace(root, QStringLiteral("xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    root.setAttribute(QStringLiteral("broj"), QStringLiteral("12/2024"));
    // QDom elements are handles to shared nodes, so what is added through root and line is part of
    // doc when it is saved.
    QDomElement line = appendElementNS(root, ns, QStringLiteral("Stavka"));
    // The & and < here have to be escaped on writing and come back as the same characters.
    appendElementNS(line, ns, QStringLiteral("Naziv"), QStringLiteral("Шеќер & брашно <1kg>"));
    appendElementNS(line, ns, QStringLiteral("Iznos"), QStringLiteral("1234.50"));
    doc.save(path);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE<\0?\0x\0m\0l\0"));
    // Skips the two bytes of the byte order mark and counts the rest in 16-bit units, hence the
    // division by 2. The units are taken in the machine's own order, which must be little-endian
    // to match the mark FF FE.
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2)
                    .contains(QStringLiteral("encoding=\"UTF-16\"")));

    // QDom fills localName() and namespaceURI() only in a namespace-aware parse, and the checks
    // below depend on both.
    const QDomDocument back = readXmlFile(path, true);
    const QDomElement r = back.documentElement();
    EXPECT_EQ(r.localName(), QStringLiteral("Faktura"));
    EXPECT_EQ(r.namespaceURI(), ns);
    EXPECT_EQ(r.attribute(QStringLiteral("broj")), QStringLiteral("12/2024"));
    const QDomElement s = requireChild(r, QStringLiteral("Stavka"), path);
    EXPECT_EQ(childText(s, QStringLiteral("Naziv")), QStringLiteral("Шеќер & брашно <1kg>"));
    EXPECT_EQ(childText(s, QStringLiteral("Iznos")), QStringLiteral("1234.50"));
    // A required child that is missing gives an error with the child's name and a line number.
    try {
        requireChild(s, QStringLiteral("Kolicina"), path);
        FAIL() << "found";
    } catch (const kovra::core::FileError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Kolicina")));
        EXPECT_TRUE(e.text().contains(QStringLiteral("line ")));
    }
}

TEST(Xml, TheThreeDeclarationsByteForByte)
{
    struct Case {
        XmlDeclaration declaration;
        QByteArray expected;
    } cases[] = {
        {XmlDeclaration::WithEncoding, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a><b>1</b></a>"},
        {XmlDeclaration::WithoutEncoding, "<?xml version=\"1.0\"?>\n<a><b>1</b></a>"},
        {XmlDeclaration::None, "<a><b>1</b></a>"},
    };
    for (const Case& c : cases) {
        XmlDocument doc(XmlEncoding::Utf8, false, c.declaration);
        appendElement(doc.createRoot(QStringLiteral("a")), QStringLiteral("b"), QStringLiteral("1"));
        // With an indent of -1 no whitespace is added between elements; the line break after the
        // declaration remains, and without a declaration the output starts directly at the root.
        EXPECT_EQ(doc.toBytes(-1), c.expected);
    }
}

// Children made in the root's default namespace are in it when read back,
// and none carries an empty declaration.
TEST(Xml, ChildrenInTheRootsDefaultNamespace)
{
    const QString ns = QStringLiteral("urn:example:accounts");
    XmlDocument doc;
    QDomElement root = doc.createRoot(QStringLiteral("Root"), ns);
    QDomElement child = appendElementNS(root, ns, QStringLiteral("Child"));
    child.setAttribute(QStringLiteral("ID"), QStringLiteral("7"));
    appendElementNS(child, ns, QStringLiteral("Leaf"), QStringLiteral("x"));
    const QString text = QString::fromUtf8(doc.toBytes(-1));
    // An xmlns="" on a child would take it out of the root's namespace.
    EXPECT_FALSE(text.contains(QStringLiteral("xmlns=\"\""))) << qPrintable(text);
    // This time the default layout is parsed; firstChildElement() passes over whitespace between
    // elements, so indentation does not disturb the checks.
    const QDomDocument back = readXml(doc.toBytes(), QStringLiteral("test"), true);
    EXPECT_EQ(back.documentElement().firstChildElement().namespaceURI(), ns);
    EXPECT_EQ(back.documentElement().firstChildElement().firstChildElement().namespaceURI(), ns);
}

TEST(Xml, Utf8HasNoBom)
{
    XmlDocument doc;
    appendElement(doc.createRoot(QStringLiteral("a")), QStringLiteral("b"), QStringLiteral("ж"));
    const QByteArray bytes = doc.toBytes(-1);
    // Comparing all the bytes also rules out a mark before the declaration. The letter ж is the
    // pair D0 B6 in UTF-8.
    EXPECT_EQ(bytes, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a><b>\xd0\xb6</b></a>"));
}

TEST(Xml, MalformedInputNamesFileLineAndColumn)
{
    try {
        readXml("<a>\n  <b>text</c>\n</a>", QStringLiteral("prijava.xml"));
        FAIL() << "parsed";
    } catch (const kovra::core::FileError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("prijava.xml: line 2, column "))) << qPrintable(e.text());
    }
    // A file that cannot be opened gives the same error type as one that cannot be parsed.
    EXPECT_THROW(readXmlFile(QStringLiteral("/nonexistent/file.xml")), kovra::core::FileError);
}
