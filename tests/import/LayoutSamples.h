#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Statement files in the layouts of real banks' exports, written for the tests (made-up names,
// accounts and amounts), each with the entries it stands for: "date amount text", money out
// negative. All lie in March 2004, the tax year of the tests' ledger.
namespace tavrel::test::layouts {

struct Layout
{
    const char* name;
    const char* file;
    QByteArray bytes;
    QStringList entries;
};

// A German bank: account particulars, a sentence and blank lines before the header; a balance
// column before the amount; the booking date before the value date.
inline const QByteArray preamble =
    "Umsatzanzeige;Datei erstellt am: 02.04.2004 09:15\n"
    "\n"
    "IBAN;DE00 1111 2222 3333 4444 55\n"
    "Kontoname;Girokonto\n"
    "Bank;Beispielbank\n"
    "Kunde;Erika Muster\n"
    "Zeitraum;01.03.2004 - 31.03.2004\n"
    "Saldo;150,00;EUR\n"
    "\n"
    "Sortierung;Datum absteigend\n"
    "\n"
    "Alle Ums\xC3\xA4tze sind gebucht; vorgemerkte Ums\xC3\xA4tze fehlen.\n"
    "\n"
    "Buchung;Wertstellungsdatum;Auftraggeber/Empf\xC3\xA4nger;Buchungstext;Verwendungszweck;Saldo;"
    "W\xC3\xA4hrung;Betrag;W\xC3\xA4hrung\n"
    "29.03.2004;01.04.2004;Stadtwerke Musterstadt;Lastschrift;Strom M\xC3\xA4rz;150,00;EUR;-48,20;"
    "EUR\n"
    "15.03.2004;15.03.2004;Kunde Berg;Gutschrift;Rechnung 7;198,20;EUR;1.200,00;EUR\n"
    "02.03.2004;03.03.2004;Papier Laden;Kartenzahlung;Einkauf;-1.001,80;EUR;-1.330,40;EUR\n";

// Unsigned amounts with a debit/credit column ("D", "C") after a line before the header.
inline const QByteArray creditDebet =
    "KNAB EXPORT;;;;;;;\n"
    "Rekeningnummer;Transactiedatum;Valutacode;CreditDebet;Bedrag;Tegenrekeninghouder;"
    "Valutadatum;Omschrijving\n"
    "\"NL00KNAB0000000001\";\"03-03-2004\";\"EUR\";\"D\";\"25,50\";\"Bakkerij Voorbeeld\";"
    "\"04-03-2004\";\"Brood\"\n"
    "\"NL00KNAB0000000001\";\"14-03-2004\";\"EUR\";\"C\";\"1.250,00\";\"Klant De Vries\";"
    "\"14-03-2004\";\"Factuur 31\"\n"
    "\"NL00KNAB0000000001\";\"20-03-2004\";\"EUR\";\"D\";\"300,00\";\"Verhuur Kantoor\";"
    "\"21-03-2004\";\"Huur maart\"\n";

// Soll and Haben in an unnamed last column; the header ends with the delimiter.
inline const QByteArray sollHaben =
    "Buchungstag;Valuta;Empf\xC3\xA4nger/Zahlungspflichtiger;Konto-Nr.;Vorgang/Verwendungszweck;"
    "W\xC3\xA4hrung;Umsatz;\n"
    "05.03.2004;05.03.2004;Autohaus Muster;1234567;Rechnung 12;EUR;310,00;S\n"
    "18.03.2004;19.03.2004;Kunde Adler;7654321;Zahlung Auftrag 3;EUR;2.000,00;H\n";

// "Af" and "Bij" beside an unsigned amount, dates as eight digits.
inline const QByteArray afBij =
    "\"Datum\",\"Naam / Omschrijving\",\"Rekening\",\"Tegenrekening\",\"Code\",\"Af Bij\","
    "\"Bedrag (EUR)\",\"Mutatiesoort\",\"Mededelingen\"\n"
    "\"20040302\",\"Drukkerij Voorbeeld\",\"NL00INGB0000000002\",\"NL00BANK0000000003\",\"GT\","
    "\"Af\",\"120,00\",\"Online bankieren\",\"Factuur 88\"\n"
    "\"20040305\",\"Klant Jansen\",\"NL00INGB0000000002\",\"NL00BANK0000000004\",\"OV\",\"Bij\","
    "\"450,25\",\"Overschrijving\",\"Order 17\"\n";

// A "DR/CR" column.
inline const QByteArray drCr = "Date,Description,Amount,DR/CR\n"
                               "15/03/2004,OFFICE RENT,750.00,DR\n"
                               "16/03/2004,CLIENT PAYMENT,80.00,CR\n";

// "CR" and "DR" written after the amount.
inline const QByteArray trailingCr = "Transaction Date,Details,Amount\n"
                                     "13/03/2004,SALARY ACME,1500.00 CR\n"
                                     "17/03/2004,TOOL SHOP,42.10 DR\n"
                                     "22/03/2004,TOOL SHOP REFUND,5.00CR\n";

// A savings bank: the booking day before the value date, an original amount before the amount,
// two-digit years, the payee apart from the purpose.
inline const QByteArray savingsBank =
    "\"Auftragskonto\";\"Buchungstag\";\"Valutadatum\";\"Buchungstext\";\"Verwendungszweck\";"
    "\"Glaeubiger ID\";\"Mandatsreferenz\";\"Kundenreferenz (End-to-End)\";\"Sammlerreferenz\";"
    "\"Lastschrift Ursprungsbetrag\";\"Auslagenersatz Ruecklastschrift\";"
    "\"Beguenstigter/Zahlungspflichtiger\";\"Kontonummer/IBAN\";\"BIC (SWIFT-Code)\";\"Betrag\";"
    "\"Waehrung\";\"Info\"\n"
    "\"DE00111122223333444455\";\"30.03.04\";\"30.03.04\";\"FOLGELASTSCHRIFT\";\"Beitrag 03/04\";"
    "\"DE00ZZZ00000000001\";\"M-1\";\"E2E-1\";\"\";\"\";\"\";\"Verein Beispiel\";"
    "\"DE00999988887777666655\";\"BANKDEFFXXX\";\"-15,00\";\"EUR\";\"Umsatz gebucht\"\n"
    "\"DE00111122223333444455\";\"12.03.04\";\"13.03.04\";\"LASTSCHRIFT\";\"Versicherung\";"
    "\"DE00ZZZ00000000002\";\"M-2\";\"E2E-2\";\"\";\"99,90\";\"\";\"Versicherung AG\";"
    "\"DE00999988887777666644\";\"BANKDEFFXXX\";\"-89,90\";\"EUR\";\"Umsatz gebucht\"\n"
    "\"DE00111122223333444455\";\"01.03.04\";\"01.03.04\";\"GUTSCHRIFT\";\"Honorar\";\"\";\"\";"
    "\"\";\"\";\"\";\"\";\"Kunde Stein\";\"DE00999988887777666633\";\"BANKDEFFXXX\";\"640,00\";"
    "\"EUR\";\"Umsatz gebucht\"\n";

// A payment service: gross, fee and net; a fee is a line of its own. Other amounts (shipping,
// balance) are never the amount.
inline const QByteArray grossFeeNet =
    "\"Date\",\"Time\",\"TimeZone\",\"Name\",\"Type\",\"Status\",\"Currency\",\"Gross\",\"Fee\","
    "\"Net\",\"From Email Address\",\"Transaction ID\",\"Shipping and Handling Amount\","
    "\"Sales Tax\",\"Balance\"\n"
    "\"03/15/2004\",\"10:02:11\",\"PST\",\"Client Moss\",\"Payment Received\",\"Completed\","
    "\"USD\",\"100.00\",\"-3.20\",\"96.80\",\"moss@example.com\",\"1AB\",\"5.00\",\"0.00\","
    "\"96.80\"\n"
    "\"03/16/2004\",\"12:30:00\",\"PST\",\"Ink Store\",\"Express Checkout Payment\","
    "\"Completed\",\"USD\",\"-25.00\",\"0.00\",\"-25.00\",\"me@example.com\",\"2CD\",\"2.50\","
    "\"0.00\",\"71.80\"\n"
    "\"03/17/2004\",\"09:00:00\",\"PST\",\"Client Moss\",\"Payment Refund\",\"Completed\","
    "\"USD\",\"-40.00\",\"1.28\",\"-38.72\",\"moss@example.com\",\"3EF\",\"0.00\",\"0.00\","
    "\"33.08\"\n";

// A card account: the completed date, not the started one; a fee charged beside the amount.
inline const QByteArray startedCompleted =
    "Type,Product,Started Date,Completed Date,Description,Amount,Fee,Currency,State,Balance\n"
    "CARD_PAYMENT,Current,2004-02-28 18:01:02,2004-03-01 09:12:44,Cafe Lumen,-4.50,0.00,EUR,"
    "COMPLETED,95.50\n"
    "EXCHANGE,Current,2004-03-09 11:00:00,2004-03-10 11:00:05,Exchanged to USD,-50.00,0.40,EUR,"
    "COMPLETED,45.10\n"
    "TOPUP,Current,2004-03-11 08:00:00,2004-03-11 08:00:01,Top-up by card,200.00,0.00,EUR,"
    "COMPLETED,245.10\n";

// The statement's period on every line, before the transaction's own date.
inline const QByteArray periodColumns =
    "bank_code,branch_code,account_number,initial_date,final_date,initial_balance,currency,"
    "transaction_date,value_date,amount,concept,reference\n"
    "0000,0001,0123456789,2004-03-01,2004-03-31,1000.00,EUR,2004-03-04,2004-03-05,-60.00,"
    "Gasolinera Sol,R1\n"
    "0000,0001,0123456789,2004-03-01,2004-03-31,1000.00,EUR,2004-03-19,2004-03-19,310.00,"
    "Cliente Ruiz,R2\n";

// A personal finance program's report: particulars before the header, months by name, debits
// and credits apart.
inline const QByteArray monthNames = "Account name: ,Checking,,,\n"
                                     ",,,,\n"
                                     "Date,Transactions,Debits,Credits,Balance\n"
                                     "04 Mar 2004,\"Direct Debit\",18.75,,902.74\n"
                                     "15 Mar 2004,\"Deposit\",,250.00,\"1,152.74\"\n";

// A French bank in Windows-1252: "é", "—", "œ", "€" (0xE9, 0x97, 0x9C, 0x80).
inline const QByteArray windows1252 = "Date;Libell\xE9;Montant\n"
                                      "15/03/2004;Restaurant \x97 B\x9C"
                                      "uf;-32,00\n"
                                      "16/03/2004;Remise ch\xE8que 80 \x80;80,00\n";

// An OFX statement whose NAME is a card payment's code, or the start of MEMO, for most lines.
inline const QByteArray ofxCodes =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
    "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
    "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20040401"
    "<LANGUAGE>FRA</SONRS></SIGNONMSGSRSV1>\n"
    "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\n"
    "<STMTRS><CURDEF>EUR<BANKACCTFROM><BANKID>20041<BRANCHID>01005<ACCTID>0999999X020"
    "<ACCTTYPE>CHECKING</BANKACCTFROM>\n"
    "<BANKTRANLIST><DTSTART>20040301<DTEND>20040331\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20040305<TRNAMT>-8.40<FITID>F1<NAME>050304 CB****1234"
    "<MEMO>BOULANGERIE DU PORT</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20040308<TRNAMT>-61.00<FITID>F2<NAME>PRLV SEPA"
    "<MEMO>PRLV SEPA ENERGIE CLIENTS</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20040325<TRNAMT>900.00<FITID>F3<NAME>VIR CLIENT DUVAL"
    "<MEMO>FACTURE 12</STMTTRN>\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>830.60<DTASOF>20040331</LEDGERBAL>\n"
    "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";

// UTF-16 with its byte order mark (little endian), made from UTF-8 text.
inline QByteArray utf16(const QByteArray& utf8)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray bytes("\xFF\xFE");
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

inline QList<Layout> all()
{
    return {
        {"preamble before the header",
         "preamble.csv",
         preamble,
         {"2004-03-29 -48.20 Stadtwerke Musterstadt", "2004-03-15 1200.00 Kunde Berg",
          "2004-03-02 -1330.40 Papier Laden"}},
        {"CreditDebet column",
         "knab.csv",
         creditDebet,
         {"2004-03-03 -25.50 Bakkerij Voorbeeld", "2004-03-14 1250.00 Klant De Vries",
          "2004-03-20 -300.00 Verhuur Kantoor"}},
        {"S and H column",
         "soll.csv",
         sollHaben,
         {"2004-03-05 -310.00 Autohaus Muster", "2004-03-18 2000.00 Kunde Adler"}},
        {"Af Bij column",
         "afbij.csv",
         afBij,
         {"2004-03-02 -120.00 Drukkerij Voorbeeld", "2004-03-05 450.25 Klant Jansen"}},
        {"DR/CR column",
         "drcr.csv",
         drCr,
         {"2004-03-15 -750.00 OFFICE RENT", "2004-03-16 80.00 CLIENT PAYMENT"}},
        {"CR and DR after the amount",
         "cr.csv",
         trailingCr,
         {"2004-03-13 1500.00 SALARY ACME", "2004-03-17 -42.10 TOOL SHOP",
          "2004-03-22 5.00 TOOL SHOP REFUND"}},
        {"booking day, value date and original amount",
         "sparkasse.csv",
         savingsBank,
         {"2004-03-30 -15.00 Verein Beispiel", "2004-03-12 -89.90 Versicherung AG",
          "2004-03-01 640.00 Kunde Stein"}},
        {"gross, fee and net",
         "paypal.csv",
         grossFeeNet,
         {"2004-03-15 100.00 Client Moss", "2004-03-15 -3.20 Fee: Client Moss",
          "2004-03-16 -25.00 Ink Store", "2004-03-17 -40.00 Client Moss",
          "2004-03-17 1.28 Fee: Client Moss"}},
        {"started and completed dates, fee",
         "card.csv",
         startedCompleted,
         {"2004-03-01 -4.50 Cafe Lumen", "2004-03-10 -50.00 Exchanged to USD",
          "2004-03-10 -0.40 Fee: Exchanged to USD", "2004-03-11 200.00 Top-up by card"}},
        {"statement period before the transaction date",
         "csb.csv",
         periodColumns,
         {"2004-03-04 -60.00 Gasolinera Sol", "2004-03-19 310.00 Cliente Ruiz"}},
        {"month names",
         "report.csv",
         monthNames,
         {"2004-03-04 -18.75 Direct Debit", "2004-03-15 250.00 Deposit"}},
        {"Windows-1252",
         "fr.csv",
         windows1252,
         {QString::fromUtf8("2004-03-15 -32.00 Restaurant — Bœuf"),
          QString::fromUtf8("2004-03-16 80.00 Remise chèque 80 €")}},
        {"UTF-16 with byte order mark",
         "utf16.csv",
         utf16(preamble),
         {"2004-03-29 -48.20 Stadtwerke Musterstadt", "2004-03-15 1200.00 Kunde Berg",
          "2004-03-02 -1330.40 Papier Laden"}},
        {"OFX: NAME a code or the start of MEMO",
         "codes.ofx",
         ofxCodes,
         {"2004-03-05 -8.40 BOULANGERIE DU PORT", "2004-03-08 -61.00 PRLV SEPA ENERGIE CLIENTS",
          "2004-03-25 900.00 VIR CLIENT DUVAL"}},
        {"QIF: cash, apostrophe year first",
         "cash.qif",
         "!Type:Cash\nD2004'03'02\nT-7.40\nPMARKET STALL\n^\nD2004'03'21\nT12.00\nPSALE\n^\n",
         {"2004-03-02 -7.40 MARKET STALL", "2004-03-21 12.00 SALE"}},
        {"QIF: other asset, blanks and apostrophe year",
         "asset.qif",
         "!Type:Oth A\nD 3/ 2'04\nT-100.00\nPDEPOSIT PAID\n^\nD 3/25'04\nT40.00\nPREFUND\n^\n",
         {"2004-03-02 -100.00 DEPOSIT PAID", "2004-03-25 40.00 REFUND"}},
        {"QIF: other liability after an account list",
         "loan.qif",
         "!Option:AutoSwitch\n!Account\nNLoan\nTOth L\n^\n!Clear:AutoSwitch\n!Account\nNLoan\n"
         "TOth L\n^\n!Type:Oth L\nD03/26/2004\nT-55.00\nPLOAN INTEREST\n^\n",
         {"2004-03-26 -55.00 LOAN INTEREST"}},
        {"QIF: byte order mark",
         "bom.qif",
         "\xEF\xBB\xBF!Type:Bank\r\nD03/27/2004\r\nT-9.99\r\nPCAF\xC3\x89 NORD\r\n^\r\n",
         {QString::fromUtf8("2004-03-27 -9.99 CAFÉ NORD")}},
    };
}

} // namespace tavrel::test::layouts
