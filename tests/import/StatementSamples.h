#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Bank statements written for the tests, in the shapes banks export them. All lie in March 2004,
// the tax year of the tests' ledger, unless a test says otherwise.
namespace tavrel::test::samples {

// A German bank: semicolons, Latin-1, decimal comma with thousands points, day.month.year.
inline const QByteArray semicolonDecimalComma = "Buchungstag;Verwendungszweck;Betrag\n"
                                                "01.03.2004;PAPIER LADEN;-12,50\n"
                                                "02.03.2004;Kunde M\xFCller;1.234,56\n"
                                                "13.03.2004;Miete M\xE4rz;-500,00\n";

// Quoted fields holding commas and quotes; amounts with thousands commas, quoted.
inline const QByteArray quotedCommas =
    "Date,Description,Amount,Balance\n"
    "2004-03-05,\"ACME, INC. \"\"WIDGETS\"\"\",\"-1,234.50\",\"8,765.50\"\n"
    "2004-03-06,\"Deposit, counter\",\"2,000.00\",\"10,765.50\"\n";

// UTF-8 with a byte order mark, CRLF line ends, month/day/year.
inline const QByteArray bomCrlf = "\xEF\xBB\xBF"
                                  "Date,Payee,Amount,Check Number\r\n"
                                  "03/15/2004,CAF\xC3\x89 ROMA,-8.75,\r\n"
                                  "03/16/2004,PAPER SHOP,-42.00,1041\r\n"
                                  "03/31/2004,INTEREST,0.37,\r\n";

// Separate debit and credit columns, day/month/year, and a balance column to leave alone.
inline const QByteArray debitCredit = "Date,Description,Debit,Credit,Balance\n"
                                      "15/03/2004,RENT MARCH,500.00,,1000.00\n"
                                      "16/03/2004,SALES CASH,,250.00,1250.00\n"
                                      "17/03/2004,RENT MARCH,500.00,,750.00\n";

// An OFX 1 (SGML) statement with transaction ids and a check number.
inline const QByteArray ofx = "OFXHEADER:100\n"
                              "DATA:OFXSGML\n"
                              "VERSION:102\n"
                              "SECURITY:NONE\n"
                              "ENCODING:USASCII\n"
                              "CHARSET:1252\n"
                              "COMPRESSION:NONE\n"
                              "OLDFILEUID:NONE\n"
                              "NEWFILEUID:NONE\n"
                              "\n"
                              "<OFX>\n"
                              "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>\n"
                              "<DTSERVER>20040401<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\n"
                              "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO"
                              "</STATUS>\n"
                              "<STMTRS><CURDEF>USD\n"
                              "<BANKACCTFROM><BANKID>121000248<ACCTID>555123<ACCTTYPE>CHECKING"
                              "</BANKACCTFROM>\n"
                              "<BANKTRANLIST><DTSTART>20040301<DTEND>20040331\n"
                              "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20040302120000[-5:EST]"
                              "<TRNAMT>-19.99<FITID>T2004030201<NAME>PAPER SHOP</STMTTRN>\n"
                              "<STMTTRN><TRNTYPE>CHECK<DTPOSTED>20040303<TRNAMT>-250.00"
                              "<FITID>T2004030302<CHECKNUM>1042<NAME>LANDLORD</STMTTRN>\n"
                              "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20040304<TRNAMT>1500.10"
                              "<FITID>T2004030403<NAME>CLIENT PAYMENT<MEMO>Invoice 7</STMTTRN>\n"
                              "</BANKTRANLIST>\n"
                              "<LEDGERBAL><BALAMT>1230.11<DTASOF>20040331</LEDGERBAL>\n"
                              "</STMTRS></STMTTRNRS></BANKMSGSRSV1>\n"
                              "</OFX>\n";

// An investment statement (OFX 1): a cash transfer, which is a bank line, and two buys of
// shares, which are not.
inline const QByteArray ofxInvestment =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
    "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
    "<OFX>\n<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>\n"
    "<DTSERVER>20040401<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\n"
    "<INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\n"
    "<INVSTMTRS><DTASOF>20040331<CURDEF>USD\n"
    "<INVACCTFROM><BROKERID>broker.example<ACCTID>77001</INVACCTFROM>\n"
    "<INVTRANLIST><DTSTART>20040301<DTEND>20040331\n"
    "<BUYSTOCK><INVBUY><INVTRAN><FITID>B1<DTTRADE>20040302</INVTRAN>\n"
    "<SECID><UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID><UNITS>10<UNITPRICE>12.5"
    "<TOTAL>-125.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY><BUYTYPE>BUY</BUYSTOCK>\n"
    "BUYS_HERE"
    "</INVTRANLIST>\n"
    "</INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>\n</OFX>\n";
inline const QByteArray ofxCashTransfer =
    "<INVBANKTRAN><STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20040305<TRNAMT>500.00<FITID>C1"
    "<NAME>DEPOSIT</STMTTRN><SUBACCTFUND>CASH</INVBANKTRAN>\n";

inline const QByteArray qifBank = "!Type:Bank\n"
                                  "D03/07/2004\n"
                                  "T-1,050.25\n"
                                  "PTOOL HIRE\n"
                                  "N1043\n"
                                  "^\n"
                                  "D3/8'04\n"
                                  "T310.00\n"
                                  "PSALES\n"
                                  "MWeekly market\n"
                                  "^\n";

inline const QByteArray qifCard = "!Type:CCard\n"
                                  "D03/20/2004\n"
                                  "T-64.10\n"
                                  "PFUEL STATION\n"
                                  "^\n";

// A statement with a line that is no line: its date is not a date (line 3).
inline const QByteArray malformed = "Date,Description,Amount\n"
                                    "2004-03-01,GOOD ONE,-1.00\n"
                                    "2004-13-45,BAD DATE,-2.00\n"
                                    "2004-03-02,GOOD TWO,-3.00\n";

inline QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder + u'/' + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace tavrel::test::samples
