// A file's bytes as a message shows them: the file's encoding decided once,
// every line quoted as text, nothing shown as byte codes.
#include "data/FileText.h"

#include <QTest>

// Registering TextEncoding as a metatype lets it be a QTest data column, so QFETCH and QTEST can
// carry it.
Q_DECLARE_METATYPE(TextEncoding)

class TestFileText : public QObject {
    Q_OBJECT
private slots:
    // The rows that expect Utf8 are text that decodes whole as UTF-8, including the empty file and
    // plain ASCII. The rows that expect ShiftJis break a rule of UTF-8: an overlong form, a
    // surrogate, a code point past U+10FFFF, or a sequence cut at the end. The two 4 KB rows put
    // their only non-ASCII bytes after 4096 ASCII bytes, so the decision has to look past the
    // start of the file.
    void encoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::newRow("ASCII") << QByteArray("2024/7/1,29.4,8,1\r\n") << TextEncoding::Utf8;
        QTest::newRow("empty") << QByteArray() << TextEncoding::Utf8;
        QTest::newRow("UTF-8 kanji") << QStringLiteral("年月日,最高気温(℃)").toUtf8() << TextEncoding::Utf8;
        QTest::newRow("UTF-8 after 4 KB of ASCII") << QByteArray(4096, '1') + QStringLiteral("東京").toUtf8()
                                                   << TextEncoding::Utf8;
        QTest::newRow("UTF-8, four bytes") << QByteArray("\xf0\xa0\xae\x9f") << TextEncoding::Utf8;
        QTest::newRow("Shift-JIS kanji") << QByteArray("\x94N\x8c\x8e\x93\xfa") << TextEncoding::ShiftJis;
        QTest::newRow("Shift-JIS after 4 KB of ASCII") << QByteArray(4096, '1') + "\x93\x8c\x8b\x9e"
                                                       << TextEncoding::ShiftJis;
        QTest::newRow("half-width katakana") << QByteArray("\xc3\xde\xb0\xc0") << TextEncoding::ShiftJis;
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << TextEncoding::ShiftJis;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << TextEncoding::ShiftJis;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << TextEncoding::ShiftJis;
        QTest::newRow("cut at the end") << QByteArray("abc\xe6\x9d") << TextEncoding::ShiftJis;
    }
    void encoding()
    {
        QFETCH(QByteArray, bytes);
        // textEncodingOf takes a std::string_view, so the qsizetype size is cast to std::size_t.
        // QTEST then compares the result with the row's "encoding" column.
        QTEST(textEncodingOf(std::string_view(bytes.constData(), std::size_t(bytes.size()))), "encoding");
    }

    // Each row gives the raw line and the encoding already decided for its file. The expected text
    // shows control bytes as '?' and cuts anything longer than 60 characters to 60 plus an
    // ellipsis. 61 characters is the first length that gets cut, and 10,000 shows the cut does not
    // depend on length.
    void quoted_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("ASCII") << QByteArray("2024/1/1,x") << TextEncoding::ShiftJis << QStringLiteral("2024/1/1,x");
        QTest::newRow("Shift-JIS") << QByteArray("\x83_\x83" "E\x83\x93\x83\x8d\x81[\x83h\x82\xb5\x82\xbd\x8e\x9e\x8d\x8f")
                                   << TextEncoding::ShiftJis << QStringLiteral("ダウンロードした時刻");
        QTest::newRow("UTF-8") << QStringLiteral("2024/7/2,欠測").toUtf8() << TextEncoding::Utf8
                               << QStringLiteral("2024/7/2,欠測");
        // The explicit size of 8 keeps the embedded NUL and the trailing byte in the array;
        // without it the QByteArray constructor would stop at the NUL.
        QTest::newRow("control bytes and NUL") << QByteArray("a\0b\tc\rd\x7f", 8) << TextEncoding::ShiftJis
                                               << QStringLiteral("a?b?c?d?");
        QTest::newRow("no character") << QByteArray("\x93\x8c\x80\xff") << TextEncoding::ShiftJis << QStringLiteral("東??");
        QTest::newRow("60 characters") << QByteArray(60, 'z') << TextEncoding::ShiftJis << QString(60, QLatin1Char('z'));
        QTest::newRow("61 characters") << QByteArray(61, 'z') << TextEncoding::ShiftJis
                                       << QString(60, QLatin1Char('z')) + QStringLiteral("…");
        QTest::newRow("10,000 characters") << QByteArray(10'000, 'z') << TextEncoding::ShiftJis
                                           << QString(60, QLatin1Char('z')) + QStringLiteral("…");
        // Two hundred copies of one kanji, two bytes each in Shift-JIS and three in UTF-8. Both
        // rows expect 60 kanji and the ellipsis, so the limit counts characters, not bytes: 400
        // and 600 bytes give the same text.
        QByteArray kanji, kanjiUtf8;
        for (int i = 0; i < 200; ++i)
            kanji += "\x93\xfa", kanjiUtf8 += "\xe6\x97\xa5";
        QTest::newRow("200 kanji") << kanji << TextEncoding::ShiftJis << QString(60, QChar(u'日')) + QStringLiteral("…");
        QTest::newRow("200 kanji, UTF-8") << kanjiUtf8 << TextEncoding::Utf8 << QString(60, QChar(u'日')) + QStringLiteral("…");
        // A character outside the BMP is not cut in half.
        QByteArray wide = QByteArray(59, 'z') + "\xf0\xa0\xae\x9f" + "zz";
        // The four-byte character takes two UTF-16 units, the 60th and 61st, which would end past
        // 60. The expected text therefore drops it whole and keeps only the 59 'z' before the
        // ellipsis.
        QTest::newRow("a wide character at the cut") << wide << TextEncoding::Utf8
                                                     << QString(59, QLatin1Char('z')) + QStringLiteral("…");
    }
    void quoted()
    {
        QFETCH(QByteArray, line);
        QFETCH(TextEncoding, encoding);
        // quoteLine gets the line's bytes and the encoding decided once for the file, and the
        // result is compared with the "quoted" column.
        QTEST(quoteLine(std::string_view(line.constData(), std::size_t(line.size())), encoding), "quoted");
    }
};

// The suite needs no GUI. The .moc include is required because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_GUILESS_MAIN(TestFileText)
#include "test_filetext.moc"
