// The store's upload to the head office: a store on the embedded kind uploading into a head office
// of either kind (the server kind when KV_TEST_PG is set), the effects by kind, a repeated run, a
// link cut during the run, a head office that does not answer, a number another store holds, and
// the exchange window offscreen.
#include "posapp/HeadOfficeUpload.h"
#include "posapp/forms/FormZT_Up_DownData.h"
#include "posapp/tests/HeadOfficeFixtures.h"

#include "core/DataModule.h"
#include "core/HeadOffice.h"
#include "core/Numbering.h"
#include "core/ServerLogins.h"
#include "core/Settings.h"
#include "core/StoreUploadLogins.h"
#include "core/TextDigest.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"
#include "testing/Screenshots.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <QtEndian>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <thread>

namespace {

// Runs the program to its end; false, its errors logged, when it fails.
bool runProgram(const QString &program, const QStringList &arguments)
{
    // The arguments go to the program as a list, not through a shell, so a path with spaces needs
    // no quoting. A program that is missing and one still running after 60 seconds both make
    // waitForFinished return false, and end here like a failed run.
    QProcess process;
    process.start(program, arguments);
    // The exit code means something only after a normal exit, so the exit status is tested before
    // it; a crashed program is therefore never taken for one that returned 0.
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    qWarning("%s: %s", qPrintable(program), process.readAllStandardError().constData());
    return false;
}

// A server of its own speaking TLS with a certificate for 127.0.0.1 signed by the authority
// "ca.crt" of its folder; "other.crt" is an authority that signed nothing of it.
class TlsServer {
public:
    // Builds the server in a fixed order: the certificates, the hand-over of the folder to the
    // server's user, a port, the cluster and then the start. Each step returns false on failure,
    // which the test turns into a skip, since openssl or the server programs may be absent on the
    // machine.
    bool start()
    {
        const QString dir = m_dir.path();
        // The server certificate names its address as an IP entry among the subject alternative
        // names, and a verify-full client compares the address it dialled with what the
        // certificate names.
        QFile extension(dir + "/san.ext");
        if (!extension.open(QIODevice::WriteOnly) || extension.write("subjectAltName=IP:127.0.0.1\n") < 0)
            return false;
        // Closing writes the buffered text to disk. The object itself lives until the end of the
        // function, so without this openssl could read an empty extension file.
        extension.close();
        const QString openssl = QStringLiteral("openssl");
        // Both authorities are self-signed roots made the same way and valid for two days. They
        // differ only in that "ca" signs the server's certificate below, so a refusal with "other"
        // can come only from the missing signature.
        for (const char *authority : {"ca", "other"})
            if (!runProgram(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", QString("/CN=") + authority,
                                      "-keyout", dir + "/" + authority + ".key", "-out", dir + "/" + authority + ".crt"}))
                return false;
        // First a key and a signing request, then the signature by "ca". The extension file is
        // given at the signing step because openssl x509 does not by itself carry extensions over
        // from a request.
        if (!runProgram(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", dir + "/server.key",
                                  "-out", dir + "/server.csr"})
            || !runProgram(openssl, {"x509", "-req", "-in", dir + "/server.csr", "-CA", dir + "/ca.crt", "-CAkey", dir + "/ca.key",
                                     "-CAcreateserial", "-days", "2", "-extfile", dir + "/san.ext", "-out", dir + "/server.crt"}))
            return false;
        m_bin = QFileInfo::exists("/usr/lib/postgresql/15/bin/initdb") ? QString("/usr/lib/postgresql/15/bin") : QString();
        if (m_bin.isEmpty())
            return false;
        // Besides the prefix for running the tools, the folder must change owner: a QTemporaryDir
        // is open to its creator alone, so the postgres user could neither read the certificates
        // nor create the data folder in it. This comes after the certificates are made so that the
        // recursive chown covers them.
        if (::getuid() == 0) { // the server does not run as root
            m_runAs = {"runuser", "-u", "postgres", "--"};
            if (!runProgram("chown", {"-R", "postgres", dir}))
                return false;
        }
        // PostgreSQL refuses to start with a private key that the group or others can read, so the
        // key is cut down to read and write for its owner.
        QFile::setPermissions(dir + "/server.key", QFile::ReadOwner | QFile::WriteOwner);
        // Listening without a port number lets the system choose a free one. The probe is closed
        // before the server starts, as the server has to bind the same port.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return false;
        m_port = probe.serverPort();
        probe.close();
        // The folder replaces all three %1 marks in one arg call, and the port fills %2. The -k
        // option puts the Unix socket in the same folder, so the server needs no right to write in
        // the system's socket directory.
        const QString options = QString("-k %1 -p %2 -c listen_addresses=127.0.0.1 -c ssl=on -c ssl_cert_file=%1/server.crt "
                                        "-c ssl_key_file=%1/server.key").arg(dir).arg(m_port);
        // The start is tried only if initdb succeeded, and -w makes pg_ctl wait until the server
        // takes connections, so a caller may connect as soon as this returns true. The result is
        // kept because the destructor must stop only a server that did start.
        m_started = tool("initdb", {"-D", dir + "/data", "-A", "trust", "-U", "postgres", "-E", "UTF8", "--locale=C"})
                    && tool("pg_ctl", {"-D", dir + "/data", "-l", dir + "/server.log", "-w", "-o", options, "start"});
        return m_started;
    }
    // The server is stopped in the destructor's body, before the members go: m_dir deletes the
    // folder only afterwards, when no server process is writing in it. An immediate stop skips the
    // orderly shutdown, which is enough for data about to be deleted.
    ~TlsServer()
    {
        if (m_started)
            tool("pg_ctl", {"-D", m_dir.path() + "/data", "-m", "immediate", "stop"});
    }
    QString file(const QString &name) const { return m_dir.path() + "/" + name; }
    int port() const { return m_port; }

private:
    bool tool(const QString &name, const QStringList &arguments) const
    {
        // With a prefix set, the first word of m_runAs becomes the program and the real tool
        // slides into its arguments: runuser -u postgres -- followed by the tool's path and its
        // own arguments.
        const QString program = m_bin + "/" + name;
        return m_runAs.isEmpty() ? runProgram(program, arguments) : runProgram(m_runAs.first(), m_runAs.mid(1) + QStringList{program} + arguments);
    }

    QTemporaryDir m_dir;
    QString m_bin;
    QStringList m_runAs;
    int m_port = 0;
    bool m_started = false;
};

// A stand-in server on the wire protocol that declines TLS (and GSS encryption), then asks for
// the password in clear; it keeps every byte the client sent.
class ClearTextServer {
public:
    // Binding to port 0 leaves the choice to the system, and getsockname then reads the chosen
    // port back. The socket is already listening when the thread starts, so a client that connects
    // before accept is reached waits in the queue instead of being refused.
    bool start()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
            || ::listen(m_listener, 1) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
        return true;
    }
    int port() const { return m_port; }
    // The received bytes belong to the serving thread until it has ended, so they are handed out
    // only after the join. The joinable test allows a second call, which the destructor makes
    // after a test has already called this.
    QByteArray finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_received;
    }
    // A thread still waiting in accept would never let the join return. Shutting the listener down
    // wakes it on Linux, then the thread is joined, and only then is the descriptor closed, so
    // that the thread never works on a closed one.
    ~ClearTextServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        finish();
        ::close(m_listener);
    }

private:
    // One recv may deliver only part of what was asked, so it loops until the size is reached. A
    // closed connection, an error and the receive time-out all end it with false, yet the bytes
    // that did arrive are already in m_received and count in the test.
    bool readExactly(int client, char *into, size_t size)
    {
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::recv(client, into + done, size - done, 0);
            if (n <= 0)
                return false;
            m_received.append(into + done, int(n));
            done += size_t(n);
        }
        return true;
    }
    // A message of the given header size (4: a start-up message, 5: a typed one), its body read too.
    bool readMessage(int client, int headerSize, quint32 &code)
    {
        // The length field is the last four bytes of the header in either form: at offset 0 of a
        // start-up header, at offset 1 of a typed one, after the type byte.
        char header[9];
        if (!readExactly(client, header, size_t(headerSize)))
            return false;
        const quint32 length = qFromBigEndian<quint32>(header + headerSize - 4);
        // The length counts its own four bytes but not the type byte, so the body is length - 4: a
        // message of length 8 has a body of 4. A length under 4 would wrap round in the unsigned
        // subtraction, and the upper bound keeps a garbled header from causing a huge allocation.
        if (length < 4 || length > 10000)
            return false;
        QByteArray body(int(length - 4), '\0');
        if (!readExactly(client, body.data(), size_t(body.size())))
            return false;
        // For a start-up style message the first four body bytes tell a TLS or GSS request from a
        // real start-up. For the password message the value is read too but not used.
        code = body.size() >= 4 ? qFromBigEndian<quint32>(body.constData()) : 0;
        return true;
    }
    // Serves a single client on the thread. It refuses encryption as often as it is asked, then
    // asks for the password and reads one reply, and whatever the client chose to send stays in
    // m_received for the test to search.
    void serve()
    {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        // Ten seconds without data end a read, so a client that goes silent while keeping its
        // connection open cannot hold up finish() for good.
        timeval limit{10, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        const quint32 tlsRequest = 80877103, gssRequest = 80877104;
        quint32 code = 0;
        // The single byte N is the protocol's refusal of encryption. A client may go on in clear
        // after it, in which case the next message is read here, or hang up, in which case the
        // read fails and code still holds the refused request. MSG_NOSIGNAL keeps a write to a
        // closed connection from killing the test program with SIGPIPE.
        while (readMessage(client, 4, code) && (code == tlsRequest || code == gssRequest))
            if (::send(client, "N", 1, MSG_NOSIGNAL) != 1)
                break;
        // A client that hung up after the refusal leaves code at one of the two requests, so it is
        // not asked for a password.
        if (code != tlsRequest && code != gssRequest) { // the start-up message: ask for the password in clear
            // The type byte R, the length 8 and the authentication code 3, which asks for a
            // clear-text password. It is a char array rather than a string because it holds zero
            // bytes, and sizeof gives exactly the 9 bytes to send.
            const char clearPassword[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
            if (::send(client, clearPassword, sizeof(clearPassword), MSG_NOSIGNAL) == sizeof(clearPassword))
                readMessage(client, 5, code);
        }
        ::close(client);
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    QByteArray m_received;
};

const QString Sales = QStringLiteral("XSD_ZB");
// Head-office values a test expects: the query and its number.
using Checks = QList<QPair<QString, double>>;
// The department of the sales made here and of the stock row that Chain sets up; Chain::stock()
// looks only under it, so a document for another department would not show there.
const QString Dept = QStringLiteral("01");

using headoffice::number;
using headoffice::put;
using headoffice::todayAt;

// Every table of the dictionary.
void createTables(db::Connection &connection)
{
    // The tables are created in one transaction from the dictionary entries marked in use, with
    // SQL written for the connection's kind. A failure aborts the whole test program through
    // qFatal, because no test could tell anything from a half-made database.
    db::Transaction transaction(connection);
    for (const DictTable *table : testing::ShippedDictionary().tablesById())
        if (DictFlag(table->isUse) && !connection.exec(CreateTableSql(*table, connection.kind())))
            qFatal("%s: %s", qPrintable(table->name), qPrintable(connection.lastError()));
    transaction.commit();
}

// An approved (unless sh says otherwise) sale with one line per (goods, quantity, cost).
void addSale(db::Connection &store, const QString &id, const QString &partner, double due, double paid,
             const QList<std::tuple<QString, double, double>> &lines, const QString &sh = QStringLiteral("T"))
{
    // The open part, the points and the settled amount follow from the two amounts given: due 100
    // and paid 30 make WJS 70, EJS 30 and BCJF 5, that is 100 / 20. The date is today's, so the
    // sale falls within the range the uploads ask for.
    put(store, Sales, {{"ID", id}, {"RQ", todayAt("10:00:00")}, {"DWBM", partner}, {"BMBM", Dept}, {"YJS", due}, {"XJS", paid},
                       {"EJS", paid}, {"WJS", double(due - paid)}, {"SH", sh}, {"BCJF", double(due / 20)}, {"DXJF", 0}, {"CZJE", 0},
                       {"JBRMC", "收银员"}});
    // Line numbers count from 1 within the document. An empty list leaves a header without lines,
    // which tests use when only the partner's balances matter.
    int xh = 0;
    for (const auto &[goods, quantity, cost] : lines)
        put(store, "XSD_MX", {{"ID", id}, {"XH", ++xh}, {"SPBM", goods}, {"SL", quantity}, {"XSCB", cost}, {"CKBM", "0101"},
                              {"CKMC", "门店仓"}});
}

UploadRequest salesOfToday()
{
    // Both ends of the range are today and the last field leaves partners and cards out, so such a
    // run sends sales alone.
    return {{{Sales, QStringLiteral("销售出库单"), QStringLiteral("11")}}, QDate::currentDate(), QDate::currentDate(), false};
}

// A store account set on the embedded kind and a head-office database of the row's kind, both
// made from the dictionary.
class Chain {
public:
    // The rows are put in through the owner's connection that head holds at first. A test that
    // wants a store login swaps head only afterwards, since such a login may not write member or
    // stock rows.
    explicit Chain(int headKind) : headDb(headKind)
    {
        head = headDb.connect();
        createTables(*head);
        // The stored unit cost is rounded to these decimals, which the expected values rely on: 32
        // over 6 units gives 5.33.
        PriceDecimals = 2;
        // The head office's own price decimals, for its function that applies a store login's documents.
        put(*head, "GG_TB_XS", {{"XH", 1}, {"XM", "单价"}, {"XSW", PriceDecimals}, {"FW", ",DJ,DJ_HS,"}});
        // Only the head office needed createTables above; the AccountSet brings the store's tables
        // with it. The row names the store, and secondStore() gives its own set a different name.
        put(storeDb(), "GG_XTBL", {{"DWMC", "一号门店"}});
        // The head office's member and stock row of goods 001: 10 units worth 50.
        put(*head, "BM_WLDW", {{"BM", "M01"}, {"MC", "张三"}, {"DWLX", 3}, {"YINSYE", 0}, {"YUSYE", 0}, {"YINFYE", 0},
                               {"YUFYE", 0}, {"WLYE", 0}, {"LJXF", 0}, {"LJJF", 0}, {"DXJF", 0}, {"SYJF", 0}});
        // Value and quantity agree with the unit cost, 50 / 10 = 5. Nearly all expected stock
        // figures in the tests start from this row, so changing it means working them out again.
        put(*head, "KC_KCDTB", {{"BMBM", Dept}, {"CKBM", "0101"}, {"CKMC", "门店仓"}, {"SPBM", "001"}, {"KCSL", 10},
                                {"KYSL", 10}, {"KCJE", 50}, {"CBJJ", 5}});
    }

    db::Connection &storeDb() { return store.connection(); }

    void sale(const QString &id, const QString &partner, double due, double paid, const QList<std::tuple<QString, double, double>> &lines,
              const QString &sh = QStringLiteral("T"))
    {
        addSale(storeDb(), id, partner, due, paid, lines, sh);
    }

    // The usual run: today's documents of the given kinds from the store to whatever connection
    // head holds at the moment. The probe is handed on unchanged and lets a test step in at points
    // of the run.
    UploadRun upload(const QStringList &tables = {Sales}, bool partners = false, const UploadProbe &probe = {})
    {
        UploadRequest request;
        // Sales get the bill name that the expected memo and failure texts contain; other tables
        // go under their plain table name.
        for (const QString &table : tables)
            request.tables.append({table, table == Sales ? QStringLiteral("销售出库单") : table, QStringLiteral("11")});
        request.from = request.to = QDate::currentDate();
        request.partnersAndCards = partners;
        return UploadToHeadOffice(storeDb(), *head, request, probe);
    }

    // The column name is joined into the SQL because a column cannot be a bound value; callers
    // pass fixed names. The department and the goods are bound, and the warehouse is the one the
    // store's sales use.
    double stock(const QString &column, const QString &goods = QStringLiteral("001"))
    {
        return number(*head, "select " + column + " from KC_KCDTB where BMBM=:b and CKBM='0101' and SPBM=:g", {{"b", Dept}, {"g", goods}});
    }
    double partner(const QString &column, const QString &code = QStringLiteral("M01"))
    {
        return number(*head, "select " + column + " from BM_WLDW where BM=:bm", {{"bm", code}});
    }
    // Counts through head and therefore with that login's eyes: under a store login the row
    // policies hide the rows of other stores. A test that needs the full count asks through an
    // owner's connection instead.
    int headCount(const QString &sql) { return head->scalar(sql).toInt(); }

    // The order of these three members matters: they are destroyed in reverse, so the head
    // connection closes before its temporary database is removed.
    testing::AccountSet store{db::SQLite};
    testing::TempDatabase headDb;
    std::unique_ptr<db::Connection> head;
};

// A PostgreSQL server of the test's own (initdb and pg_ctl of the installed server), so that a
// test can stop it in the middle of an upload and start it again.
class OwnServer {
public:
    // May be called again after stop(). The data folder is kept, so databases made before the stop
    // are still there, but every start picks a new port, and a caller must fetch params() afresh
    // instead of reusing an older copy.
    bool start()
    {
        if (!m_dir.isValid() || !QFileInfo::exists(bin("initdb")))
            return false;
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        m_port = probe.serverPort();
        probe.close();
        // Only root can give the folder away, so this one command must run without the switch to
        // the server's user, which the false asks for.
        if (::geteuid() == 0 && !run("chown", {"postgres", m_dir.path()}, false))
            return false;
        // initdb runs on the first start only, as an existing data folder means that a cluster is
        // already there. Turning fsync off speeds up the test and costs nothing here: it endangers
        // data when the operating system goes down, not when the server's processes are stopped.
        return (QFileInfo::exists(m_dir.filePath("data")) || run(bin("initdb"), {"-D", m_dir.filePath("data"), "-A", "trust", "-U", "postgres", "-E", "UTF8", "--locale=C"}))
            && run(bin("pg_ctl"), {"-D", m_dir.filePath("data"), "-l", m_dir.filePath("server.log"), "-w", "-o",
                                   QStringLiteral("-k %1 -p %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(m_dir.path()).arg(m_port), "start"});
    }
    // The immediate mode drops the sessions without ending their transactions properly, much like
    // a crash, so the next start goes through recovery and an open transaction leaves nothing. The
    // result tells whether the stop worked, and a probe returns it directly.
    bool stop() { return run(bin("pg_ctl"), {"-D", m_dir.filePath("data"), "-m", "immediate", "stop"}); }
    // A port of 0 means that start() never came as far as choosing one. Stopping a server that is
    // already down merely fails, and the result is ignored.
    ~OwnServer()
    {
        if (m_port)
            stop();
    }
    // The port follows the address after a comma. No password is set, because the cluster was made
    // with trust authentication.
    db::ConnectionParams params(const QString &database) const
    {
        db::ConnectionParams p;
        p.kind = db::PostgreSQL;
        p.server = QStringLiteral("127.0.0.1,%1").arg(m_port);
        p.database = database;
        p.login = QStringLiteral("postgres");
        return p;
    }

private:
    static QString bin(const char *program) { return QStringLiteral("/usr/lib/postgresql/15/bin/") + QLatin1String(program); }
    bool run(const QString &program, const QStringList &arguments, bool asServerUser = true)
    {
        QProcess process;
        // The server's programs refuse to run as root, so under root they are started through
        // runuser. Under an ordinary user they run directly and that user owns the cluster.
        if (asServerUser && ::geteuid() == 0)
            process.start("runuser", QStringList{"-u", "postgres", "--", program} + arguments);
        else
            process.start(program, arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    QTemporaryDir m_dir;
    int m_port = 0;
};

// Store logins made at a chain's head office as the server-logins window makes them, each given
// the upload's rights (a suffix connected again reuses its login); dropped with the groups once
// the head office's database is gone (its row policies name the upload group).
class StoreLogins {
public:
    // Opens the head office under the store login made from the suffix and ends the program when
    // that fails. The caller owns the connection and must let it go before the chain's database is
    // removed.
    std::unique_ptr<db::Connection> connect(Chain &chain, const QString &suffix)
    {
        // Logins belong to the whole server, not to one database, so the process id keeps test
        // programs running side by side on one server from using each other's.
        const QString login = QStringLiteral("kv_store_%1_%2").arg(QCoreApplication::applicationPid()).arg(suffix);
        if (!m_roles.contains(login)) {
            m_roles << login;
            auto owner = chain.headDb.connect();
            if (!CreateServerLogin(*owner, login, "口令1", "口令1") || !GrantStoreUpload(*owner, login))
                qFatal("store login %s: %s", qPrintable(login), qPrintable(owner->lastError()));
        }
        // The two groups are named after the head office's database, so they are noted on each
        // call; the duplicates this makes are removed before the drop.
        m_roles << StoreUploadRole(chain.headDb.params().database) << DataGroupRole(chain.headDb.params().database);
        db::ConnectionParams asStore = chain.headDb.params();
        asStore.login = login;
        auto connection = std::make_unique<db::Connection>();
        if (!connection->open(asStore))
            qFatal("store login %s: %s", qPrintable(login), qPrintable(connection->lastError()));
        return connection;
    }
    // PostgreSQL will not drop a role that a database still refers to, so this must run after the
    // chain's database is gone. Tests get that order by declaring their StoreLogins before the
    // Chain, as locals are destroyed in reverse.
    ~StoreLogins()
    {
        db::Connection server;
        // A run against an embedded head office made no roles and ends here, without needing a
        // server at all.
        if (m_roles.isEmpty() || !server.open(testing::postgresServerParams()))
            return;
        m_roles.removeDuplicates();
        for (const QString &role : m_roles)
            server.exec("drop role if exists " + QuotedIdentifier(role));
    }

private:
    QStringList m_roles;
};

// A second store set of the given kind made from the dictionary, with its system row.
std::unique_ptr<db::Connection> secondStore(const testing::TempDatabase &database)
{
    // The returned connection depends on the database passed in, so that object has to outlive it.
    auto store = database.connect();
    createTables(*store);
    put(*store, "GG_XTBL", {{"DWMC", "二号门店"}});
    return store;
}

void addHeadKindRows()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("head office embedded") << int(db::SQLite);
    QTest::newRow("head office server") << int(db::PostgreSQL);
}

// The head-office kinds, and the server once more uploaded to by a store's own login, whose
// documents' effects the head office's function applies: kind, store login, the rows' prefix.
const QList<std::tuple<int, bool, const char *>> HeadsAndLogins{
    {db::SQLite, false, "embedded:"}, {db::PostgreSQL, false, "server:"}, {db::PostgreSQL, true, "server, store login:"}};

void addHeadKindAndLoginRows()
{
    // The column names must match the QFETCH names in the tests that share these rows, and the
    // values must be streamed in the order of the columns.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("storeLogin");
    for (const auto &[kind, storeLogin, head] : HeadsAndLogins)
        QTest::newRow(head) << kind << storeLogin;
}

// This is a macro because QFETCH declares the variable in the test itself and QSKIP returns from
// the function it stands in; inside a helper function it would end only the helper. It goes first
// in a test, before a Chain tries to create a database on a server that is not there.
#define FETCH_HEAD_KIND(var)                                                                                   \
    QFETCH(int, var);                                                                                          \
    if (var == db::PostgreSQL && !testing::postgresAvailable())                                                \
        QSKIP("no PostgreSQL server (KV_TEST_PG not set)")

} // namespace

// Qt Test runs the private slots as tests and calls the slot with the same name plus _data first
// to get the rows. Databases, servers and logins are made inside the tests, but settings such as
// PriceDecimals and DocNumberSite are program-wide and keep their value from one test to the next.
class TestHeadOfficeUpload : public QObject {
    Q_OBJECT
private slots:
    // A member's sale: the copy settled on the spot, the open part on the receivable, the member's
    // counters; its line takes 4 of 10/50 at cost 18 (6/32, CBJJ 5.33). A walk-in sale moves
    // stock only, creating the row it needs (negative, CBJJ untouched); an unapproved one stays
    // home. A new member registered at the store comes first, without the store's own balances.
    void saleEffects_data() { addHeadKindAndLoginRows(); }
    void saleEffects()
    {
        FETCH_HEAD_KIND(kind);
        QFETCH(bool, storeLogin);
        StoreLogins logins;
        Chain chain(kind);
        if (storeLogin)
            chain.head = logins.connect(chain, "a");
        // The store's own figures for M02, 70 open and 100 bought, are just what S3 will add at
        // the head office. Had the upload copied them as well, the checks at the end would find
        // 140 and 200.
        put(chain.storeDb(), "BM_WLDW", {{"BM", "M02"}, {"MC", "李四"}, {"DWLX", 3}, {"YINSYE", 70}, {"WLYE", 70}, {"LJXF", 100},
                                         {"DJRQ", todayAt("09:00:00")}});
        put(chain.storeDb(), "HY_CARD", {{"CARD", "C02"}, {"KHBM", "M02"}, {"FKRQ", todayAt("09:00:00")}});
        chain.sale("S1", "M01", 100, 30, {{"001", 4, 18}});
        chain.sale("S2", "WALKIN", 10, 10, {{"002", 1, 3}});
        chain.sale("S3", "M02", 100, 30, {});
        chain.sale("S4", "M01", 500, 0, {{"001", 1, 5}}, "F");
        // The true asks for partners and cards too, which puts M02 and its card at the head office
        // in the same run as the sale that needs them.
        const UploadRun run = chain.upload({Sales}, true);
        QVERIFY2(run.ok(), qPrintable(run.failure));
        QCOMPARE(run.closingText(), QStringLiteral("上传成功！"));
        // Each kind that sent something gives one line followed by an empty one. Three sales are
        // counted out of four, as S4 is not approved.
        QCOMPARE(run.memo, (QStringList{"往来单位: 1 条", "", "会员卡: 1 条", "", "销售出库单: 3 条", ""}));

        QCOMPARE(number(*chain.head, "select EJS from XSD_ZB where ID='S1'"), 30.0);
        QCOMPARE(number(*chain.head, "select WJS from XSD_ZB where ID='S1'"), 70.0);
        QCOMPARE(chain.partner("YINSYE"), 70.0);
        QCOMPARE(chain.partner("WLYE"), 70.0);
        QCOMPARE(chain.partner("LJXF"), 100.0);
        QCOMPARE(chain.partner("LJJF"), 5.0);
        // The sale takes 4 units and its own cost of 18, not 4 times the row's cost of 5: 10 - 4 =
        // 6 units worth 50 - 18 = 32, and 32 / 6 rounds to 5.33.
        QCOMPARE(chain.stock("KCSL"), 6.0);
        QCOMPARE(chain.stock("KCJE"), 32.0);
        QCOMPARE(chain.stock("CBJJ"), 5.33);
        // Goods 002 had no row at the head office, so the one created starts from nothing and ends
        // at minus one unit and minus 3.
        QCOMPARE(chain.stock("KCSL", "002"), -1.0);
        QCOMPARE(chain.stock("KCJE", "002"), -3.0);
        QCOMPARE(chain.stock("CBJJ", "002"), 0.0);
        QCOMPARE(chain.headCount("select count(*) from BM_WLDW where BM='WALKIN'"), 0);
        QCOMPARE(chain.partner("YINSYE", "M02"), 70.0); // the store's 70 not counted again
        QCOMPARE(chain.partner("LJXF", "M02"), 100.0);
        QCOMPARE(chain.headCount("select count(*) from HY_CARD where CARD='C02'"), 1);
        QCOMPARE(chain.headCount("select count(*) from XSD_ZB where ID='S4'"), 0);
        QCOMPARE(chain.headCount("select count(*) from XSD_MX where ID='S1'"), 1);
        // The ledger gets one row for each document sent: S1, S2 and S3.
        QCOMPARE(chain.headCount("select count(*) from GG_SCJL"), 3);
    }

    // A card top-up raises the stored value and the advance; a cost adjustment of 0.37 takes value
    // only; a count sheet's negative line lowers the stock; a receipt settles the sales it names,
    // the store's own and one the head office holds, and lowers the receivable.
    void otherKinds_data() { addHeadKindAndLoginRows(); }
    void otherKinds()
    {
        FETCH_HEAD_KIND(kind);
        QFETCH(bool, storeLogin);
        StoreLogins logins;
        Chain chain(kind);
        // H1 has no ledger row and belongs to the head office. It is written before head is
        // swapped, because a store login can neither write nor read it.
        put(*chain.head, Sales, {{"ID", "H1"}, {"DWBM", "M01"}, {"YJS", 40}, {"EJS", 0}, {"WJS", 40}, {"SH", "T"}});
        if (storeLogin)
            chain.head = logins.connect(chain, "a");
        const QString today = todayAt("11:00:00");
        // Paid 40 and given 10 make HJ 50, and it is this total that the three partner checks
        // below expect.
        put(chain.storeDb(), "CZD_ZB", {{"ID", "C1"}, {"RQ", today}, {"DWBM", "M01"}, {"JE", 40}, {"ZS", 10}, {"HJ", 50}, {"SH", "T"}});
        put(chain.storeDb(), "TZD_ZB", {{"ID", "T1"}, {"RQ", today}, {"BMBM", Dept}, {"CKBM", "0101"}, {"CKMC", "门店仓"}, {"SH", "T"}});
        put(chain.storeDb(), "TZD_MX", {{"ID", "T1"}, {"XH", 1}, {"SPBM", "003"}, {"JE", 0.37}});
        put(chain.storeDb(), "PDD_ZB", {{"ID", "P1"}, {"RQ", today}, {"BMBM", Dept}, {"CKBM", "0101"}, {"CKMC", "门店仓"}, {"SH", "T"}});
        put(chain.storeDb(), "PDD_MX", {{"ID", "P1"}, {"XH", 1}, {"SPBM", "001"}, {"SL", -2}, {"JE", -10}});
        // A sale without lines, so the stock of 001 moves only by the count sheet: 10 - 2 = 8
        // units worth 50 - 10 = 40.
        chain.sale("S1", "M01", 100, 30, {});
        // The receipt's header and its lines act on different things. The header's 20 lowers the
        // member's receivable, while the lines settle single sales: 20 on S1 and 15 on H1. The two
        // are given different sums, 20 against 35, so that a mix-up would show.
        put(chain.storeDb(), "SKD_ZB", {{"ID", "R1"}, {"RQ", today}, {"DWBM", "M01"}, {"ZJE", 20}, {"YSE", 20}, {"YFE", 0}, {"BJ", "F"}, {"SH", "T"}});
        put(chain.storeDb(), "SKD_MX", {{"ID", "R1"}, {"XH", 1}, {"DJLX", "XSD"}, {"DJID", "S1"}, {"XJS", 20}});
        put(chain.storeDb(), "SKD_MX", {{"ID", "R1"}, {"XH", 2}, {"DJLX", "XSD"}, {"DJID", "H1"}, {"XJS", 15}});
        UploadRequest request;
        // The sale is listed before the receipt, since the receipt's first line settles S1, which
        // reaches the head office only in this run.
        request.tables = {{"CZD_ZB", "充值单", "01"}, {"TZD_ZB", "库存调整单", "1"}, {"PDD_ZB", "盘点单", "1"},
                          {Sales, "销售出库单", "11"}, {"SKD_ZB", "收款单", "11"}};
        request.from = request.to = QDate::currentDate();
        request.partnersAndCards = false;
        const UploadRun run = UploadToHeadOffice(chain.storeDb(), *chain.head, request);
        QVERIFY2(run.ok(), qPrintable(run.failure));
        QCOMPARE(chain.partner("CARD_CZ"), 50.0);
        QCOMPARE(chain.partner("CARD_YE"), 50.0);
        QCOMPARE(chain.partner("YUSYE"), 50.0);
        QCOMPARE(chain.partner("YINSYE"), 50.0); // 70 open on the sale, 20 received
        // The net balance sums up all three documents: 70 open on the sale, less the 50 topped up,
        // less the 20 received.
        QCOMPARE(chain.partner("WLYE"), 0.0);
        // S1 arrives with 30 settled and 70 open; the receipt's line of 20 moves it to 50 and 50.
        QCOMPARE(number(*chain.head, "select EJS from XSD_ZB where ID='S1'"), 50.0);
        QCOMPARE(number(*chain.head, "select WJS from XSD_ZB where ID='S1'"), 50.0);
        auto owner = chain.headDb.connect(); // H1 is not the store's to read
        QCOMPARE(number(*owner, "select EJS from XSD_ZB where ID='H1'"), 15.0);
        QCOMPARE(number(*owner, "select WJS from XSD_ZB where ID='H1'"), 25.0);
        // The adjustment line has an amount and no quantity, so the row created for 003 holds no
        // units and a value of -0.37.
        QCOMPARE(chain.stock("KCSL", "003"), 0.0);
        QCOMPARE(chain.stock("KCJE", "003"), -0.37);
        QCOMPARE(chain.stock("KCSL"), 8.0);
        QCOMPARE(chain.stock("KCJE"), 40.0);
    }

    // The back office's kinds and the counter's other kinds go the same road, one document of each:
    // what it moves at the head office (the member M01 starts with no balances, goods 001 of
    // department 01 with 10 worth 50), under the owner's login and under a store's own.
    void backOfficeKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("storeLogin");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariantMap>("header");
        QTest::addColumn<QVariantList>("lines");
        QTest::addColumn<Checks>("checks");
        const QVariantMap inDept{{"BMBM", Dept}};
        const QVariantMap atStore{{"BMBM", Dept}, {"CKBM", "0101"}, {"CKMC", "门店仓"}};
        // The map is taken by value, so the shared base maps stay as they are. Inserting a map
        // replaces the values of keys already present, which lets a row override the base.
        const auto with = [](QVariantMap map, const QVariantMap &more) {
            map.insert(more);
            return map;
        };
        const auto partner = [](const char *column) { return QStringLiteral("select %1 from BM_WLDW where BM='M01'").arg(column); };
        const auto stock = [](const char *dept, const char *goods, const char *column) {
            return QStringLiteral("select %1 from KC_KCDTB where BMBM='%2' and SPBM='%3'").arg(column, dept, goods);
        };
        // The document number is fixed because the test gives whatever header it gets the number
        // D1.
        const auto copy = [](const char *table, const char *column) { return QStringLiteral("select %1 from %2 where ID='D1'").arg(column, table); };
        // For kinds whose lines name their own warehouse. The other kinds take the warehouse from
        // the header, through atStore, and their lines carry goods and amounts only.
        const QVariantMap goods1{{"SPBM", "001"}, {"CKBM", "0101"}, {"CKMC", "门店仓"}};
        struct Row {
            const char *name, *table;
            QVariantMap header;
            QVariantList lines;
            Checks checks;
        };
        // Stock figures start from 10 units worth 50. The purchase receipt adds 3 worth 30, giving
        // 13 and 80, and 80 / 13 = 6.15; the sales return adds 2 at cost 8, giving 12 and 58, and
        // 58 / 12 = 4.83. The transfer takes out 4 at DBCB 20 but brings them in at JE 24, so the
        // receiving unit cost is 6. Where WLYE is checked it equals YINSYE less YINFYE less YUSYE:
        // for the payment, 0 + 30 + 20 = 50.
        const QList<Row> rows{
            {"purchase receipt: stock in at the line warehouse, the open part owed", "RKD_ZB",
             with(inDept, {{"DWBM", "M01"}, {"YJS", 60}, {"XJS", 20}, {"EJS", 0}, {"WJS", 0}}),
             {with(goods1, {{"SL", 3}, {"JE", 30}})},
             {{partner("YINFYE"), 40}, {copy("RKD_ZB", "EJS"), 20}, {copy("RKD_ZB", "WJS"), 40}, {stock("01", "001", "KCSL"), 13},
              {stock("01", "001", "KCJE"), 80}, {stock("01", "001", "CBJJ"), 6.15}}},
            {"purchase return: stock out, the open part receivable", "THD_ZB",
             with(inDept, {{"DWBM", "M01"}, {"YJS", 30}, {"XJS", 10}, {"EJS", 0}, {"WJS", 0}}),
             {with(goods1, {{"SL", 2}, {"JE", 12}})},
             {{partner("YINSYE"), 20}, {partner("YINFYE"), 0}, {copy("THD_ZB", "EJS"), 10}, {copy("THD_ZB", "WJS"), 20},
              {stock("01", "001", "KCSL"), 8}, {stock("01", "001", "KCJE"), 38}, {stock("01", "001", "CBJJ"), 4.75}}},
            {"purchase order: its deposit prepaid, the order open, no stock", "DHD_ZB",
             with(inDept, {{"DWBM", "M01"}, {"YJS", 50}, {"XJS", 50}, {"EJS", 50}, {"WJS", 0}}),
             {{QVariantMap{{"SPBM", "001"}, {"SL", 5}, {"JE", 25}}}},
             {{partner("YUFYE"), 50}, {partner("YINFYE"), 0}, {copy("DHD_ZB", "EJS"), 0}, {copy("DHD_ZB", "WJS"), 50},
              {stock("01", "001", "KCSL"), 10}}},
            {"sales order: its deposit received in advance", "XDD_ZB",
             with(inDept, {{"DWBM", "M01"}, {"YJS", 40}, {"XJS", 40}, {"EJS", 40}, {"WJS", 0}}), {},
             {{partner("YUSYE"), 40}, {partner("YINSYE"), 0}, {copy("XDD_ZB", "EJS"), 0}, {copy("XDD_ZB", "WJS"), 40}}},
            {"other income: the store's open part receivable", "SRD_ZB",
             with(inDept, {{"DWBM", "M01"}, {"ZJE", 80}, {"XJS", 30}, {"EJS", 30}, {"WJS", 50}}), {},
             {{partner("YINSYE"), 50}, {copy("SRD_ZB", "EJS"), 30}, {copy("SRD_ZB", "WJS"), 50}}},
            {"other expense: the store's open part payable", "ZCD_ZB",
             with(inDept, {{"DWBM", "M01"}, {"ZJE", 80}, {"XJS", 30}, {"EJS", 30}, {"WJS", 50}}), {},
             {{partner("YINFYE"), 50}, {partner("YINSYE"), 0}, {copy("ZCD_ZB", "EJS"), 30}, {copy("ZCD_ZB", "WJS"), 50}}},
            {"loss report: stock out at the header warehouse", "BSD_ZB", atStore, {{QVariantMap{{"SPBM", "001"}, {"SL", 1}, {"JE", 5}}}},
             {{stock("01", "001", "KCSL"), 9}, {stock("01", "001", "KCJE"), 45}}},
            {"overflow report: stock in at the header warehouse", "BYD_ZB", atStore, {{QVariantMap{{"SPBM", "001"}, {"SL", 2}, {"JE", 14}}}},
             {{stock("01", "001", "KCSL"), 12}, {stock("01", "001", "KCJE"), 64}, {stock("01", "001", "CBJJ"), 5.33}}},
            {"transfer: out at its cost, in at its amount", "DBD_ZB",
             {{"DCBMBM", Dept}, {"DCCKBM", "0101"}, {"DCCKMC", "门店仓"}, {"DRBMBM", "02"}, {"DRCKBM", "0201"}, {"DRCKMC", "二号仓"}},
             {{QVariantMap{{"SPBM", "001"}, {"SL", 4}, {"JE", 24}, {"DBCB", 20}}}},
             {{stock("01", "001", "KCSL"), 6}, {stock("01", "001", "KCJE"), 30}, {stock("02", "001", "KCSL"), 4},
              {stock("02", "001", "KCJE"), 24}, {stock("02", "001", "CBJJ"), 6}}},
            {"assembly: the product in, its components out", "ASS_ZB", with(atStore, {{"SPBM", "009"}, {"SL", 2}, {"JE", 23}}),
             {{QVariantMap{{"SPBM", "001"}, {"SL", 4}, {"JE", 20}}}},
             {{stock("01", "001", "KCSL"), 6}, {stock("01", "001", "KCJE"), 30}, {stock("01", "009", "KCSL"), 2},
              {stock("01", "009", "KCJE"), 23}, {stock("01", "009", "CBJJ"), 11.5}}},
            {"sales return: stock back in at its cost, the open part owed, the member's counters down", "XTD_ZB",
             with(inDept, {{"DWBM", "M01"}, {"YJS", 30}, {"XJS", 10}, {"EJS", 10}, {"WJS", 20}, {"BCJF", 2}}),
             {with(goods1, {{"SL", 2}, {"XSCB", 8}})},
             {{partner("YINFYE"), 20}, {partner("WLYE"), -20}, {partner("LJXF"), -30}, {partner("LJJF"), -2}, {partner("SYJF"), -2},
              {stock("01", "001", "KCSL"), 12}, {stock("01", "001", "KCJE"), 58}, {stock("01", "001", "CBJJ"), 4.83}}},
            {"split: the pack out, its units in, at the header warehouse", "CLD_ZB", with(atStore, {{"SPBM", "001"}, {"SL", 1}, {"JE", 10}}),
             {{QVariantMap{{"SPBM", "010"}, {"SL", 10}, {"JE", 10}}}},
             {{stock("01", "001", "KCSL"), 9}, {stock("01", "001", "KCJE"), 40}, {stock("01", "001", "CBJJ"), 4.44},
              {stock("01", "010", "KCSL"), 10}, {stock("01", "010", "CBJJ"), 1}}},
            {"points redeemed", "DFD_ZB", with(inDept, {{"DWBM", "M01"}, {"DXJF", 5}}), {}, {{partner("DXJF"), 5}, {partner("SYJF"), -5}}},
            {"receipt in advance", "SKD_ZB", with(inDept, {{"DWBM", "M01"}, {"ZJE", 25}, {"YSE", 0}, {"YFE", 0}, {"BJ", "T"}}), {},
             {{partner("YUSYE"), 25}, {partner("WLYE"), -25}, {copy("SKD_ZB", "WJS"), 25}}},
            {"payment: the payable down, the receivable part off the advance", "FKD_ZB",
             with(inDept, {{"DWBM", "M01"}, {"ZJE", 50}, {"YFE", 30}, {"YSE", 20}, {"BJ", "F"}}), {},
             {{partner("YINFYE"), -30}, {partner("YUSYE"), -20}, {partner("WLYE"), 50}}},
            {"write-off of the receivable against the payable", "HXD_ZB", with(inDept, {{"DWBM", "M01"}, {"LX", 2}, {"ZJE", 15}}), {},
             {{partner("YINSYE"), -15}, {partner("YINFYE"), -15}, {partner("WLYE"), 0}}},
        };
        // Every document row is repeated for each head office and login, with the head's text in
        // front of the row's name so that a failure tells which combination it was.
        for (const auto &[kind, storeLogin, head] : HeadsAndLogins)
            for (const Row &row : rows)
                QTest::addRow("%s %s", head, row.name) << kind << storeLogin << QString(row.table) << row.header << row.lines << row.checks;
    }
    void backOfficeKinds()
    {
        FETCH_HEAD_KIND(kind);
        QFETCH(bool, storeLogin);
        QFETCH(QString, table);
        QFETCH(QVariantMap, header);
        QFETCH(QVariantList, lines);
        QFETCH(Checks, checks);
        StoreLogins logins;
        Chain chain(kind);
        if (storeLogin)
            chain.head = logins.connect(chain, "a");
        // The data rows hold only what sets the kinds apart; the number, the date and the approval
        // are added here, the same for each.
        header.insert({{"ID", "D1"}, {"RQ", todayAt("11:00:00")}, {"SH", "T"}});
        put(chain.storeDb(), table, header);
        // The header table's prefix with MX at its end names the lines' table, so the lines of
        // RKD_ZB go into RKD_MX.
        const QString linesTable = UploadKindOf(table)->prefix() + "MX";
        int xh = 0;
        for (const QVariant &line : lines) {
            QVariantMap values = line.toMap();
            values.insert({{"ID", "D1"}, {"XH", ++xh}});
            put(chain.storeDb(), linesTable, values);
        }
        // The dictionary supplies the bill name and the direction flag, so the data rows need not
        // repeat them, and the memo check below uses the same name.
        const DictTable *dict = testing::ShippedDictionary().table(table);
        QVERIFY2(dict, qPrintable(table));
        UploadRequest request{{{table, dict->billName, dict->upDownFlag}}, QDate::currentDate(), QDate::currentDate(), false};
        const UploadRun run = UploadToHeadOffice(chain.storeDb(), *chain.head, request);
        QVERIFY2(run.ok(), qPrintable(run.failure));
        QCOMPARE(run.memo.value(0), dict->billName + ": 1 条");
        if (!lines.isEmpty())
            QCOMPARE(chain.headCount("select count(*) from " + linesTable), int(lines.size()));
        // qFuzzyCompare measures relative to the smaller value and so cannot compare with 0;
        // adding 1 to both sides makes an expected 0 work. An expected -1 would bring the zero
        // back, so the data rows must not use that value.
        for (const auto &[sql, expected] : checks)
            QVERIFY2(qFuzzyCompare(1 + number(*chain.head, sql), 1 + expected),
                     qPrintable(QStringLiteral("%1: %2, not %3").arg(sql).arg(number(*chain.head, sql)).arg(expected)));
    }

    // A store's login is granted rights on exactly the kinds the rule table uploads.
    void grantedTablesAreTheRuleTables()
    {
        QStringList tables;
        for (const UploadKind &kind : UploadKinds())
            tables << kind.table;
        // The comparison takes the order into account too, so a new kind has to be added to both
        // lists at the same place.
        QCOMPARE(tables, UploadedDocumentTables());
    }

    // A write-off line settling an opening balance picks the balance kind by its list and the
    // header's kind.
    void writeOffBalanceKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("storeLogin");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("lx");
        QTest::addColumn<QString>("balanceKind");
        // Each case is the line's list, the header's kind and the one balance that must move. The
        // payable is reached in two ways, by list 1 with kind 4 and by list 2 with kind 2.
        const QList<std::tuple<int, int, QString>> cases{
            {1, 0, "预收账款"}, {1, 4, "应付账款"}, {2, 3, "应收账款"}, {2, 2, "应付账款"}};
        for (const auto &[kind, storeLogin, head] : HeadsAndLogins)
            for (const auto &[pos, lx, balance] : cases)
                QTest::addRow("%s POS %d LX %d", head, pos, lx) << kind << storeLogin << pos << lx << balance;
    }
    void writeOffBalanceKinds()
    {
        FETCH_HEAD_KIND(kind);
        QFETCH(bool, storeLogin);
        QFETCH(int, pos);
        QFETCH(int, lx);
        QFETCH(QString, balanceKind);
        StoreLogins logins;
        Chain chain(kind);
        const QStringList kinds{"预收账款", "预付账款", "应收账款", "应付账款"};
        // All four opening lines share the number OPEN1, the partner and the amounts, so the
        // balance kind alone tells them apart and settling a wrong one, or several, shows in the
        // check.
        for (int i = 0; i < kinds.size(); ++i)
            put(*chain.head, "QCWLD_MX", {{"ID", "QC"}, {"XH", i + 1}, {"DJID", "OPEN1"}, {"DWBM", "C01"}, {"KXLX", kinds[i]},
                                          {"YJS", 100}, {"EJS", 0}, {"WJS", 100}});
        const QString today = todayAt("12:00:00");
        put(chain.storeDb(), "HXD_ZB", {{"ID", "H1"}, {"RQ", today}, {"DWBM", "C01"}, {"LX", lx}, {"ZJE", 10}, {"SH", "T"}});
        put(chain.storeDb(), "HXD_MX", {{"ID", "H1"}, {"XH", 1}, {"POS", pos}, {"DJLX", "QCWLD"}, {"DJID", "OPEN1"}, {"XJS", 10}});
        if (storeLogin)
            chain.head = logins.connect(chain, "a");
        UploadRequest request{{{"HXD_ZB", "核销单", "1"}}, QDate::currentDate(), QDate::currentDate(), false};
        const UploadRun run = UploadToHeadOffice(chain.storeDb(), *chain.head, request);
        QVERIFY2(run.ok(), qPrintable(run.failure));
        auto owner = chain.headDb.connect(); // the opening lines are not the store's to read
        // The chosen line goes from 100 to 90 and the other three must still stand at 100.
        for (const QString &balance : kinds)
            QCOMPARE(number(*owner, "select WJS from QCWLD_MX where KXLX=:k", {{"k", balance}}), balance == balanceKind ? 90.0 : 100.0);
    }

    // An amortisation moves its deferred expense's open part; once nothing is left open, the
    // amortised amount stops at the total.
    void amortisation_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("storeLogin");
        QTest::addColumn<double>("amortised");
        QTest::addColumn<double>("etx");
        QTest::addColumn<double>("wtx");
        for (const auto &[kind, storeLogin, head] : HeadsAndLogins) {
            // From 70 amortised and 30 open, 10 more gives 80 and 20.
            QTest::addRow("%s part of the open amount", head) << kind << storeLogin << 10.0 << 80.0 << 20.0;
            // Amortising 40 with only 30 open would come to 110 and -10 by plain arithmetic; the
            // expected 100 and 0 are the total and nothing left.
            QTest::addRow("%s more than is open", head) << kind << storeLogin << 40.0 << 100.0 << 0.0;
        }
    }
    void amortisation()
    {
        FETCH_HEAD_KIND(kind);
        QFETCH(bool, storeLogin);
        QFETCH(double, amortised);
        QFETCH(double, etx);
        QFETCH(double, wtx);
        StoreLogins logins;
        Chain chain(kind);
        put(*chain.head, "FSD_MX", {{"ID", "F1"}, {"XH", 1}, {"KM1BM", "6601"}, {"DTX", 100}, {"ETX", 70}, {"WTX", 30}});
        // A second line of the same deferred expense with another account code. The upload has to
        // match the account as well as the number, which the last check shows by finding this
        // line's 30 untouched.
        put(*chain.head, "FSD_MX", {{"ID", "F1"}, {"XH", 2}, {"KM1BM", "6602"}, {"DTX", 100}, {"ETX", 70}, {"WTX", 30}});
        put(chain.storeDb(), "TXD_ZB", {{"ID", "X1"}, {"RQ", todayAt("13:00:00")}, {"SH", "T"}});
        put(chain.storeDb(), "TXD_MX", {{"ID", "X1"}, {"XH", 1}, {"DJID", "F1"}, {"KM1BM", "6601"}, {"XTX", amortised}});
        if (storeLogin)
            chain.head = logins.connect(chain, "a");
        UploadRequest request{{{"TXD_ZB", "待摊费用摊销单", "1"}}, QDate::currentDate(), QDate::currentDate(), false};
        const UploadRun run = UploadToHeadOffice(chain.storeDb(), *chain.head, request);
        QVERIFY2(run.ok(), qPrintable(run.failure));
        auto owner = chain.headDb.connect(); // the deferred expenses are not the store's to read
        QCOMPARE(number(*owner, "select ETX from FSD_MX where XH=1"), etx);
        QCOMPARE(number(*owner, "select WTX from FSD_MX where XH=1"), wtx);
        QCOMPARE(number(*owner, "select WTX from FSD_MX where XH=2"), 30.0);
    }

    // The same range twice: nothing added, no memo line; a number another store holds is not
    // written and the run warns.
    void repeatAndForeignNumbers_data() { addHeadKindRows(); }
    // Goes through three stages on one chain: a plain repeat, a run that meets a number taken by
    // another store, and a repeat of that run, in which the renumbered sale must be recognised
    // too.
    void repeatAndForeignNumbers()
    {
        FETCH_HEAD_KIND(kind);
        Chain chain(kind);
        chain.sale("S1", "M01", 100, 30, {{"001", 4, 18}});
        QVERIFY(chain.upload().ok());
        const UploadRun again = chain.upload();
        QVERIFY2(again.ok(), qPrintable(again.failure));
        QVERIFY(again.memo.isEmpty());
        QCOMPARE(chain.partner("YINSYE"), 70.0);
        QCOMPARE(chain.stock("KCSL"), 6.0);
        QCOMPARE(chain.headCount("select count(*) from XSD_MX"), 1);

        // Sets up the clash: the ledger gives S2 to another store, and a header with the telling
        // amount 7 stands under that number.
        put(*chain.head, "GG_SCJL", {{"TableName", Sales}, {"ID", "S2"}, {"StoreID", "another-store"}});
        put(*chain.head, Sales, {{"ID", "S2"}, {"YJS", 7}, {"SH", "T"}});
        chain.sale("S2", "M01", 100, 0, {{"001", 1, 5}});
        chain.sale("S3", "M01", 10, 0, {});
        const UploadRun run = chain.upload();
        QVERIFY2(run.ok(), qPrintable(run.failure));
        QCOMPARE(run.renumbered, 1);
        QCOMPARE(run.closingText(), QStringLiteral("上传成功！其中[1]张单据与总店单据同号，已改用本店新单号上传！"));
        // The ledger keeps the store's own number in YDH and the number used at the head office in
        // ID. The row planted above has no YDH, so this finds only the sale just sent.
        const QString fresh = chain.head->scalar("select ID from GG_SCJL where YDH='S2'").toString();
        QVERIFY(fresh.startsWith(DocNumberPrefix()));
        QVERIFY(run.memo.contains(QStringLiteral("销售出库单[S2]与总店单据同号，已改用新单号[%1]上传！").arg(fresh)));
        // The other store's document keeps its 7, while this store's sale of 100 stands under the
        // fresh number.
        QCOMPARE(number(*chain.head, "select YJS from XSD_ZB where ID='S2'"), 7.0);
        QCOMPARE(number(*chain.head, "select YJS from XSD_ZB where ID=:id", {{"id", fresh}}), 100.0);
        QCOMPARE(chain.headCount("select count(*) from XSD_MX where ID='" + fresh + "'"), 1);
        // The clash must not cost the sale its effects: stock goes from 6 to 5, and the receivable
        // from 70 by 100 and 10 to 180.
        QCOMPARE(chain.stock("KCSL"), 5.0);
        QCOMPARE(chain.partner("YINSYE"), 180.0);
        // S2 is still S2 at the store. Sending it again under yet another number would lower the
        // stock to 4.
        const UploadRun repeated = chain.upload();
        QVERIFY2(repeated.ok() && repeated.memo.isEmpty(), qPrintable(repeated.failure + repeated.memo.join('|')));
        QCOMPARE(chain.stock("KCSL"), 5.0);
    }

    // What the head office already holds under the sale's number, uploaded by the owner's login or
    // by the store's own login: only this store's own ledger row with the lines passes the sale
    // over; a number held by another store or by the head office goes under a fresh number.
    void heldAtTheHeadOffice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("storeLogin");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("outcome");
        for (const bool storeLogin : {false, true})
            for (const int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
                // Store logins exist on the server kind only.
                if (storeLogin && kind == db::SQLite)
                    continue;
                const QString row = QString(storeLogin ? "store login" : "owner") + (kind == db::SQLite ? ", embedded: " : ", server: ");
                QTest::newRow(qPrintable(row + "own ledger row and lines")) << kind << storeLogin << "own" << "skipped";
                QTest::newRow(qPrintable(row + "own ledger row, lines gone")) << kind << storeLogin << "own without lines" << "incomplete";
                QTest::newRow(qPrintable(row + "another store's ledger row")) << kind << storeLogin << "another store" << "renumbered";
                QTest::newRow(qPrintable(row + "a bare header")) << kind << storeLogin << "bare header" << "renumbered";
                QTest::newRow(qPrintable(row + "nothing")) << kind << storeLogin << "nothing" << "written";
            }
    }
    void heldAtTheHeadOffice()
    {
        FETCH_HEAD_KIND(kind);
        QFETCH(bool, storeLogin);
        QFETCH(QString, held);
        QFETCH(QString, outcome);
        StoreLogins logins;
        {
            // The inner block ends the chain and the owner's connection while logins still lives,
            // so the roles are dropped after the database that names them.
            Chain chain(kind);
            // A second connection under the owner's login arranges and checks the rows, because a
            // store login sees neither another store's rows nor a bare header and may not delete
            // lines.
            auto owner = chain.headDb.connect();
            if (storeLogin)
                chain.head = logins.connect(chain, "a");
            chain.sale("S1", "M01", 100, 30, {{"001", 4, 18}});
            // The "own" cases get their ledger row from a real first upload rather than from
            // planted rows, so the state is just what an earlier run leaves behind.
            if (held.startsWith("own")) {
                QVERIFY(chain.upload().ok());
                if (held == "own without lines")
                    QVERIFY(owner->exec("delete from XSD_MX"));
            } else if (held != "nothing") {
                // Both remaining cases have a header under S1; a ledger row in another store's
                // name is what sets them apart.
                if (held == "another store")
                    put(*owner, "GG_SCJL", {{"TableName", Sales}, {"ID", "S1"}, {"StoreID", "another-store"}, {"YDH", "S1"}});
                put(*owner, Sales, {{"ID", "S1"}, {"YJS", 7}, {"SH", "T"}});
            }
            // Taken after a possible first upload, so it is 6 in the "own" cases and 10 in the
            // others. A sale passed over leaves it there, and one that is sent takes 4 off.
            const double stockBefore = chain.stock("KCSL");
            const UploadRun run = chain.upload();
            if (outcome == "incomplete") {
                QVERIFY2(run.failure.contains(QStringLiteral("在总店的单据[S1]不完整，请与总店联系！")), qPrintable(run.failure));
            } else {
                QVERIFY2(run.ok(), qPrintable(run.failure));
                QCOMPARE(run.renumbered, outcome == "renumbered" ? 1 : 0);
                QCOMPARE(run.memo.isEmpty(), outcome == "skipped");
                QCOMPARE(chain.stock("KCSL"), outcome == "skipped" ? stockBefore : stockBefore - 4);
                // Leaves out the planted ledger row and finds the number under which this store's
                // sale is held: S1 itself, or a fresh one after a clash.
                const QString headId = owner->scalar("select ID from GG_SCJL where YDH='S1' and StoreID<>'another-store'").toString();
                QCOMPARE(headId == "S1", outcome != "renumbered");
                QCOMPARE(owner->scalar("select count(*) from XSD_MX where ID=:id", {{"id", headId}}).toInt(), 1);
                QVERIFY(chain.upload().memo.isEmpty()); // and once only
                QCOMPARE(chain.stock("KCSL"), outcome == "skipped" ? stockBefore : stockBefore - 4);
            }
            chain.head.reset();
        }
    }

    // The link cut after document k or inside document k+1: the message names the document,
    // documents 1..k are whole, nothing of k+1 is there; the next run sends each sale once and
    // leaves stock and balances as one clean upload.
    void cutLine_data()
    {
        // Each row picks the point of the run, the document at whose point the link goes and the
        // manner of the cut. A cut at HeaderWritten falls inside the document, one at
        // DocumentCommitted between two.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("killBackend"); // the server ends the session (else the seam fails a statement)
        QTest::addColumn<int>("point");
        QTest::addColumn<int>("cutAt");        // the document at whose point the link goes
        QTest::addColumn<bool>("storeLogin");
        QTest::newRow("embedded: statement failed inside document 2") << int(db::SQLite) << false << int(UploadPoint::HeaderWritten) << 2 << false;
        QTest::newRow("server: statement failed inside document 1") << int(db::PostgreSQL) << false << int(UploadPoint::HeaderWritten) << 1 << false;
        QTest::newRow("server: session killed inside document 2") << int(db::PostgreSQL) << true << int(UploadPoint::HeaderWritten) << 2 << false;
        QTest::newRow("server: session killed after document 2") << int(db::PostgreSQL) << true << int(UploadPoint::DocumentCommitted) << 2 << false;
        QTest::newRow("server, store login: session killed inside document 2")
            << int(db::PostgreSQL) << true << int(UploadPoint::HeaderWritten) << 2 << true;
        QTest::newRow("server, store login: session killed after document 2")
            << int(db::PostgreSQL) << true << int(UploadPoint::DocumentCommitted) << 2 << true;
    }
    void cutLine()
    {
        FETCH_HEAD_KIND(kind);
        QFETCH(bool, killBackend);
        QFETCH(int, point);
        QFETCH(int, cutAt);
        QFETCH(bool, storeLogin);
        StoreLogins logins;
        Chain chain(kind);
        // Used to start under the store's login and again after the cut, when a session ended by
        // the server is of no more use.
        const auto reconnect = [&] { chain.head = storeLogin ? logins.connect(chain, "a") : chain.headDb.connect(); };
        if (storeLogin)
            reconnect();
        for (int i = 1; i <= 3; ++i)
            chain.sale(QStringLiteral("S%1").arg(i), "M01", 10 * i, 0, {{"001", 1, 5}});
        // Asked on the very connection the upload will use, since it is this session that has to
        // be ended. The embedded kind has no session to end, and its rows do not use the value.
        const QVariant pid = kind == db::PostgreSQL ? chain.head->scalar("select pg_backend_pid()") : QVariant();
        int seen = 0;
        const UploadRun cut = chain.upload({Sales}, false, [&](UploadPoint at, const QString &, const QString &) {
            // Calls at other points return before the counter moves, so seen counts only the
            // documents that reached the chosen point.
            if (int(at) != point || ++seen != cutAt)
                return true;
            if (!killBackend)
                return false;
            // The session is ended from a second connection and the probe then reports that all is
            // well, so the upload finds out about the lost link by itself, at its next statement.
            auto killer = chain.headDb.connect();
            killer->scalar("select pg_terminate_backend(:p)", {{"p", pid}});
            return true;
        });
        // Cut after document 2, two documents are whole and the failure names S3; cut inside
        // document 2, one is whole and the failure names S2.
        const int whole = point == int(UploadPoint::DocumentCommitted) ? cutAt : cutAt - 1;
        QVERIFY(!cut.ok());
        QVERIFY2(cut.failure.startsWith(QStringLiteral("上传销售出库单失败！原因：单据[S%1]").arg(whole + 1)), qPrintable(cut.failure));

        reconnect();
        // Headers, lines and ledger rows must agree in number, and the stock must have moved by
        // the same count, which shows that a document and its effects stand or fall together.
        QCOMPARE(chain.headCount("select count(*) from XSD_ZB"), whole);
        QCOMPARE(chain.headCount("select count(*) from XSD_MX"), whole);
        QCOMPARE(chain.headCount("select count(*) from GG_SCJL"), whole);
        QCOMPARE(chain.stock("KCSL"), 10.0 - whole);

        const UploadRun rest = chain.upload();
        QVERIFY2(rest.ok(), qPrintable(rest.failure));
        // Only the documents that were not whole are sent now, so the memo counts 3 less those
        // already there.
        QCOMPARE(rest.memo.value(0), QStringLiteral("销售出库单: %1 条").arg(3 - whole));
        QCOMPARE(chain.headCount("select count(*) from XSD_ZB"), 3);
        QCOMPARE(chain.headCount("select count(*) from XSD_MX"), 3);
        // As after one undisturbed run: 10 - 3 units, 50 - 15 in value, and 10 + 20 + 30 = 60 on
        // the member.
        QCOMPARE(chain.stock("KCSL"), 7.0);
        QCOMPARE(chain.stock("KCJE"), 35.0);
        QCOMPARE(chain.partner("YINSYE"), 60.0);
        QCOMPARE(chain.partner("LJXF"), 60.0);
    }

    // The head office's server stopped in the middle of document 2 and started again: the message,
    // document 1 whole, nothing of 2; the next run sends the rest once.
    void serverStoppedMidDocument()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        // The server of KV_TEST_PG serves the other tests and cannot be stopped for this one, so
        // it starts its own. KV_TEST_PG is still asked for first, as the sign that server tests
        // are wanted.
        OwnServer server;
        if (!server.start())
            QSKIP("no PostgreSQL server of the test's own can be started");
        {
            db::Connection maintenance;
            QVERIFY2(maintenance.open(server.params("postgres")) && maintenance.exec("create database hq"), qPrintable(maintenance.lastError()));
        }
        // Put together by hand instead of through Chain, whose head office would be a temporary
        // database on the shared server.
        testing::AccountSet store(db::SQLite);
        put(store.connection(), "GG_XTBL", {{"DWMC", "一号门店"}});
        auto head = std::make_unique<db::Connection>();
        QVERIFY(head->open(server.params("hq")));
        createTables(*head);
        for (int i = 1; i <= 3; ++i)
            addSale(store.connection(), QStringLiteral("S%1").arg(i), "WALKIN", 10, 10, {{"001", 1, 5}});
        int headers = 0;
        // The probe lets everything pass until the second header is written. It then stops the
        // server and returns true if that worked, so the upload carries on and meets the dead
        // server with its next statement.
        const UploadRun cut = UploadToHeadOffice(store.connection(), *head, salesOfToday(), [&](UploadPoint at, const QString &, const QString &) {
            return at != UploadPoint::HeaderWritten || ++headers != 2 || server.stop();
        });
        QVERIFY2(cut.failure.startsWith(QStringLiteral("上传销售出库单失败！原因：单据[S2]")), qPrintable(cut.failure));
        // The restart keeps the database hq but takes another port, which is why the parameters
        // are asked for again below.
        QVERIFY(server.start());
        head = std::make_unique<db::Connection>();
        QVERIFY2(head->open(server.params("hq")), qPrintable(head->lastError()));
        QCOMPARE(head->scalar("select count(*) from XSD_ZB").toInt(), 1);
        QCOMPARE(head->scalar("select count(*) from XSD_MX").toInt(), 1);
        QVERIFY2(UploadToHeadOffice(store.connection(), *head, salesOfToday()).ok(), qPrintable(head->lastError()));
        QCOMPARE(head->scalar("select count(*) from XSD_ZB").toInt(), 3);
        // This head office had no stock row for 001, so three sales of one unit take it from
        // nothing to -3.
        QCOMPARE(head->scalar("select KCSL from KC_KCDTB where SPBM='001'").toDouble(), -3.0);
    }

    // A value wider than the head office's column fails its document, uncut, and nothing of it
    // stays; the documents before it do.
    void tooWideValueFailsItsDocument()
    {
        // Only the server kind can show this: SQLite does not enforce the declared width of a text
        // column. For the same reason the store's own embedded set takes the long name below.
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        Chain chain(db::PostgreSQL);
        chain.sale("S1", "M01", 10, 0, {{"001", 1, 5}});
        chain.sale("S2", "M01", 10, 0, {{"001", 1, 5}});
        QVERIFY(chain.storeDb().exec("update XSD_ZB set JBRMC='一位名字非常非常长的收银员' where ID='S2'"));
        const UploadRun run = chain.upload();
        QVERIFY2(run.failure.startsWith(QStringLiteral("上传销售出库单失败！原因：单据[S2]")), qPrintable(run.failure));
        QCOMPARE(chain.headCount("select count(*) from XSD_ZB"), 1);
        QCOMPARE(chain.headCount("select count(*) from GG_SCJL"), 1);
        // S1 took its one unit from the 10; S2 must not have touched the stock, although it has a
        // line for the same goods.
        QCOMPARE(chain.stock("KCSL"), 9.0);
    }

    // A store's own login, made as any server login and then given the upload's rights only: it
    // uploads, is named in the ledger, can neither delete documents, change other rows nor read
    // the rest of the account set, and revoking it stops that store alone.
    void storeLogin()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        const QString login = QStringLiteral("kv_store_%1").arg(QCoreApplication::applicationPid());
        // Declared outside the block because the roles are dropped only after the chain's database
        // is gone, when their names can no longer be asked of it.
        QString role, dataGroup;
        {
            Chain chain(db::PostgreSQL);
            VERIFY_OK(CreateServerLogin(*chain.head, login, "口令1", "口令1")); // as the server-logins window makes it
            VERIFY_OK(GrantStoreUpload(*chain.head, login));
            // The member's level follows its points.
            QVERIFY(chain.head->exec("update BM_WLDW set SJ_FLAG='T' where BM='M01'"));
            put(*chain.head, "BM_HYJB", {{"BM", "02"}, {"MC", "银卡"}, {"SX", 1}, {"XX", 0}, {"JG", "会员价"}, {"ZK", 95}});
            role = StoreUploadRole(chain.headDb.params().database);
            dataGroup = DataGroupRole(chain.headDb.params().database);
            db::ConnectionParams asStore = chain.headDb.params();
            asStore.login = login;
            // The owner's connection is kept aside for the revoking later on, while the chain's
            // head becomes the store's own.
            auto admin = std::move(chain.head);
            chain.head = std::make_unique<db::Connection>();
            QVERIFY2(chain.head->open(asStore), qPrintable(chain.head->lastError()));
            chain.sale("S1", "M01", 100, 30, {{"001", 4, 18}});
            const UploadRun run = chain.upload();
            QVERIFY2(run.ok(), qPrintable(run.failure));
            // The ledger records which login sent the document.
            QCOMPARE(chain.head->scalar("select SCYH from GG_SCJL where ID='S1'").toString(), login);
            QCOMPARE(chain.partner("YINSYE"), 70.0);
            QCOMPARE(chain.head->scalar("select HYJB from BM_WLDW where BM='M01'").toString(), QStringLiteral("02"));
            // Four refusals, all under the login that has just uploaded: deleting documents,
            // changing a member's name, changing goods, and reading a table outside the upload's
            // needs.
            QVERIFY(!chain.head->exec("delete from XSD_ZB"));
            QVERIFY(!chain.head->exec("update BM_WLDW set MC='改名'"));
            QVERIFY(!chain.head->exec("update BM_SP set MC='改名'"));
            QVERIFY(!chain.head->exec("select * from BM_YG"));

            VERIFY_OK(RevokeStoreUpload(*admin, login));
            chain.sale("S2", "M01", 10, 0, {});
            chain.head = chain.headDb.connect();
            chain.head->close();
            // Opening must still work: revoking takes away the upload's rights, not the login, so
            // the refusal comes from the upload itself.
            QVERIFY(chain.head->open(asStore));
            const UploadRun refused = chain.upload();
            QVERIFY2(refused.failure.startsWith(QStringLiteral("上传销售出库单失败！")), qPrintable(refused.failure));
            chain.head.reset();
            admin.reset();
        }
        db::Connection server;
        QVERIFY(server.open(testing::postgresServerParams()));
        // Without "if exists" the drop must really succeed for each role. PostgreSQL refuses while
        // anything still depends on a role, so this also shows that the grants left nothing behind
        // outside the removed database.
        for (const QString &name : {login, role, dataGroup})
            QVERIFY2(server.exec("drop role " + QuotedIdentifier(name)), qPrintable(server.lastError()));
    }

    // Store A's login reaches only store A's rows: connected straight to the head office it reads
    // none of store B's sales, cannot write a ledger row or a document for store B or a bare
    // header, and store B uploading with A's login is refused; B's own upload then sends its sale.
    // It changes no balance or stock row and cannot have the head office apply B's document, or
    // its own a second time.
    void storeLoginsReachOnlyTheirOwnStore()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        StoreLogins logins;
        {
            Chain chain(db::PostgreSQL);
            auto owner = chain.headDb.connect();
            auto loginA = logins.connect(chain, "a");
            auto loginB = logins.connect(chain, "b");
            testing::TempDatabase otherDb(db::SQLite);
            auto storeB = secondStore(otherDb);
            // The two stores' sales differ in amount and quantity, 10 with 1 unit and 20 with 2,
            // so the totals at the end show whose documents were applied.
            chain.sale("A1", "M01", 10, 0, {{"001", 1, 5}});
            addSale(*storeB, "B1", "M01", 20, 0, {{"001", 2, 10}});
            chain.head = std::move(loginA);
            QVERIFY2(chain.upload().ok(), qPrintable(chain.head->lastError()));
            // After A's upload the login belongs to store A. The run for store B is turned down as
            // a whole, before any sale is written.
            const UploadRun withA = UploadToHeadOffice(*storeB, *chain.head, salesOfToday());
            QCOMPARE(withA.failure, QStringLiteral("上传失败！原因：登录名[%1]属于另一门店，不能为本店上传！").arg(chain.head->params().login));
            QCOMPARE(chain.headCount("select count(*) from XSD_ZB"), 1);
            // Asked by the owner too, since A's own count would stay at 1 even if a row of store B
            // had slipped in behind the row policies.
            QCOMPARE(owner->scalar("select count(*) from XSD_ZB").toInt(), 1);

            const UploadRun runB = UploadToHeadOffice(*storeB, *loginB, salesOfToday());
            QVERIFY2(runB.ok(), qPrintable(runB.failure));
            // A itself cannot read this value; the owner fetches it so that the attempts below
            // name store B correctly and are not refused merely for a wrong name.
            const QString storeIdB = owner->scalar("select StoreID from GG_SCJL where ID='B1'").toString();
            db::Connection &a = *chain.head;
            QCOMPARE(a.scalar("select count(*) from XSD_ZB where ID='B1'").toInt(), 0);
            QCOMPARE(a.scalar("select count(*) from XSD_MX where ID='B1'").toInt(), 0);
            QCOMPARE(a.scalar("select count(*) from GG_SCJL").toInt(), 1);
            QCOMPARE(a.scalar("select count(*) from GG_SCMD").toInt(), 1);
            QVERIFY(!a.exec("update XSD_ZB set YJS=0 where ID='B1'"));
            // The first attempt names store B with A's own login, the second names store B with
            // B's login; neither mix may get into the ledger.
            QVERIFY(!a.exec("insert into GG_SCJL (TableName, ID, StoreID, SCYH, YDH) values ('XSD_ZB', 'F1', :s, current_user, 'F1')",
                            {{"s", storeIdB}}));
            QVERIFY(!a.exec("insert into GG_SCJL (TableName, ID, StoreID, SCYH, YDH) values ('XSD_ZB', 'F2', :s, :b, 'F2')",
                            {{"s", storeIdB}, {"b", loginB->params().login}}));
            // A header that no ledger row announces is refused, even with a number that nobody
            // uses.
            QVERIFY(!a.exec("insert into XSD_ZB (ID, YJS, SH) values ('F3', 0, 'T')"));
            QVERIFY(!a.exec("update GG_SCMD set StoreID=:s", {{"s", storeIdB}}));
            QVERIFY(!a.exec("delete from GG_SCJL"));
            QCOMPARE(owner->scalar("select count(*) from XSD_ZB").toInt(), 2);
            QCOMPARE(owner->scalar("select count(*) from GG_SCJL").toInt(), 2);
            // A's 10 and B's 20, each counted once, none of it changed by the refused statements.
            QCOMPARE(number(*owner, "select YINSYE from BM_WLDW where BM='M01'"), 30.0);

            // Balances and stock move by the head office's function alone, once, for A's own document.
            QVERIFY(!a.exec("update BM_WLDW set YINSYE=0 where BM='M01'"));
            QVERIFY(!a.exec("update KC_KCDTB set KCSL=100"));
            QVERIFY(!a.exec("insert into KC_KCDTB (BMBM, CKBM, SPBM, KCSL) values ('01', '0109', '001', 100)"));
            // A1 is A's own but already applied, and B1 belongs to store B; the function turns
            // both down with the same message.
            for (const char *id : {"A1", "B1"}) {
                QVERIFY(!a.exec("select " + StoreUploadApply + "('XSD_ZB', :id)", {{"id", id}}));
                QVERIFY2(a.lastError().contains(QStringLiteral("单据[%1]不是本店待记入总店的单据！").arg(id)), qPrintable(a.lastError()));
            }
            // The function accepts upload documents only; a partner passed as if it were one is
            // refused.
            QVERIFY(!a.exec("select " + StoreUploadApply + "('BM_WLDW', 'M01')"));
            // SXSJ is set once a document's effects are in. A ledger row that arrives with it
            // filled in would pass for applied without anything having moved, so the insert is
            // refused.
            QVERIFY(!a.exec("insert into GG_SCJL (TableName, ID, StoreID, SCYH, YDH, SXSJ) values ('XSD_ZB', 'F4', "
                            "(select StoreID from GG_SCMD), current_user, 'F4', current_timestamp)"));
            // An earlier version's grant of those updates is taken back by granting again.
            const QString group = QuotedIdentifier(StoreUploadRole(chain.headDb.params().database));
            QVERIFY(owner->exec("grant update on BM_WLDW, KC_KCDTB to " + group));
            VERIFY_OK(GrantStoreUpload(*owner, a.params().login));
            QVERIFY(!a.exec("update BM_WLDW set YINSYE=0 where BM='M01'"));
            QVERIFY(!a.exec("update KC_KCDTB set KCSL=100"));
            QCOMPARE(number(*owner, "select YINSYE from BM_WLDW where BM='M01'"), 30.0);
            // A's one unit and B's two are off the 10, and the attempts to set 100 left no trace.
            QCOMPARE(number(*owner, "select KCSL from KC_KCDTB where SPBM='001'"), 7.0);
            QCOMPARE(owner->scalar("select count(*) from GG_SCJL where SXSJ is not null").toInt(), 2);
            chain.head.reset();
            loginB.reset();
        }
    }

    // Two store sets with the shipped numbering (site "10", cashier "000"), one of each kind: their
    // numbers differ, and their ten sales reach the head office, each by its own store login, with
    // stock and balances exact.
    void twoStoresNumberApart()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        StoreLogins logins;
        {
            Chain chain(db::PostgreSQL);
            testing::TempDatabase otherDb(db::PostgreSQL);
            auto storeB = secondStore(otherDb);
            QList<db::Connection *> stores{&chain.storeDb(), storeB.get()};
            // The logins stand in the same order as the stores, as the loop uses one index for
            // both.
            std::unique_ptr<db::Connection> storeLogins[2] = {logins.connect(chain, "a"), logins.connect(chain, "b")};
            // Site and cashier are the same for both stores on purpose: only the store part is
            // left to keep their numbers apart.
            DocNumberSite = "10";
            CurrentOperatorId = "000";
            QSet<QString> numbers;
            for (int s = 0; s < 2; ++s) {
                // The store part is a program-wide setting, so it has to be switched before a
                // store draws its numbers.
                DocNumberStore = StoreNumberPart(*stores[s], 1);
                QCOMPARE(DocNumberStore.size(), StoreNumberDigits);
                QCOMPARE(StoreNumberPart(*stores[s], 0), QString()); // a head-office set names no store
                for (int i = 0; i < 5; ++i) {
                    const QString id = NextDocNumber(*stores[s], "XSD");
                    // The number starts with the date, the cashier 000, the site 10 and then the
                    // store part, so the fixed text 00010 is the first two of these settings
                    // joined.
                    QVERIFY2(id.startsWith(ServerToday.toString("yyMMdd") + "00010" + DocNumberStore), qPrintable(id));
                    numbers.insert(id);
                    addSale(*stores[s], id, "M01", 10, 0, {{"001", 1, 5}});
                }
                const UploadRun run = UploadToHeadOffice(*stores[s], *storeLogins[s], salesOfToday());
                QVERIFY2(run.ok() && run.renumbered == 0, qPrintable(run.failure + run.memo.join('|')));
            }
            // Emptied again so that the tests that follow do not number with the second store's
            // part.
            DocNumberStore.clear();
            // The set drops duplicates, so a size of 10 means that no number was drawn twice.
            QCOMPARE(numbers.size(), 10);
            QCOMPARE(chain.headCount("select count(distinct ID) from XSD_ZB"), 10);
            QCOMPARE(chain.headCount("select count(distinct StoreID) from GG_SCJL"), 2);
            // The ten sales take one unit worth 5 each and use up exactly the 10 units worth 50.
            QCOMPARE(chain.stock("KCSL"), 0.0);
            QCOMPARE(chain.stock("KCJE"), 0.0);
            QCOMPARE(chain.partner("YINSYE"), 100.0);
        }
    }

    // Two stores uploading sales of one goods to one member at the same moment: the stock row and
    // the balances come out exact.
    void twoStoresAtOnce()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        Chain chain(db::PostgreSQL);
        testing::TempDatabase other(db::SQLite);
        {
            // The connection used to fill the second store closes with this block; the uploading
            // thread opens its own.
            auto second = other.connect();
            createTables(*second);
            put(*second, "GG_XTBL", {{"DWMC", "二号门店"}});
            for (int i = 1; i <= 5; ++i) {
                chain.sale(QStringLiteral("A%1").arg(i), "M01", 10, 0, {{"001", 1, 5}});
                addSale(*second, QStringLiteral("B%1").arg(i), "M01", 10, 0, {{"001", 1, 5}});
            }
        }
        const QList<db::ConnectionParams> stores{chain.store.database().params(), other.params()};
        // One result for each thread, so the two never write to the same place and need no lock.
        UploadRun runs[2];
        std::vector<std::thread> uploads;
        for (int i = 0; i < 2; ++i)
            uploads.emplace_back([&, i] {
                db::Connection store, head;
                if (store.open(stores[i]) && head.open(chain.headDb.params()))
                    runs[i] = UploadToHeadOffice(store, head, salesOfToday());
                else
                    runs[i].failure = store.lastError() + head.lastError();
            });
        // Joined before the first check, since a failing QVERIFY leaves the function and
        // destroying a thread that is still joinable ends the whole program.
        for (std::thread &upload : uploads)
            upload.join();
        QVERIFY2(runs[0].ok() && runs[1].ok(), qPrintable(runs[0].failure + runs[1].failure));
        QCOMPARE(chain.headCount("select count(*) from XSD_ZB"), 10);
        QCOMPARE(chain.headCount("select count(distinct StoreID) from GG_SCJL"), 2);
        // Should one run overwrite the other's change to the shared row, units would be left over
        // here and the member's 100 would come out too low.
        QCOMPARE(chain.stock("KCSL"), 0.0);
        QCOMPARE(chain.stock("KCJE"), 0.0);
        QCOMPARE(chain.partner("YINSYE"), 100.0);
        QCOMPARE(chain.partner("LJXF"), 100.0);
    }

    // The connection: missing settings, the MD5 digest, the TLS mode; a head office that does not
    // answer ends in the message within the time-out, the store's database stays free to sell,
    // and a later run sends the sale.
    // verify-full with the head office's root certificate reaches the server over TLS; a server
    // whose certificate another authority signed is refused.
    void verifyFullChecksTheServer()
    {
        TlsServer server;
        if (!server.start())
            QSKIP("no PostgreSQL 15 server programs or no openssl to make a TLS server");
        testing::ProgramFolder folder;
        const QString address = QStringLiteral("127.0.0.1,%1").arg(server.port());
        // The fields are the address with its port, the login, the database, the TLS mode, the
        // time-out in seconds and the root certificate's file; the password follows separately and
        // is empty because the cluster trusts local logins.
        VERIFY_OK(SaveHeadOfficeSettings({address, "postgres", "postgres", "verify-full", 10, server.file("ca.crt")}, ""));
        db::Connection link;
        VERIFY_OK(ConnectHeadOffice(link));
        // Asks the server about this very session, so the proof that TLS is in use comes from the
        // other end of the link.
        QCOMPARE(link.scalar("select ssl from pg_stat_ssl where pid = pg_backend_pid()").toString(), QString("true"));
        link.close();
        // Everything but the root certificate stays the same, so the refusal can only be due to
        // the signature.
        VERIFY_OK(SaveHeadOfficeSettings({address, "postgres", "postgres", "verify-full", 10, server.file("other.crt")}, ""));
        const Outcome refused = ConnectHeadOffice(link);
        QVERIFY(!refused);
        QVERIFY2(refused.message().contains("certificate verify failed"), qPrintable(refused.message()));
    }

    // A stand-in server that declines TLS and asks for the password in clear: the default link
    // and "require" end before sending anything of it; "prefer", marked unsafe, hands it over.
    void serverWithoutTlsGetsNoPassword_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("passwordSent");
        QTest::newRow("default") << QString() << false;
        QTest::newRow("require") << QString("require") << false;
        QTest::newRow("prefer, explicit") << QString("prefer") << true;
    }
    void serverWithoutTlsGetsNoPassword()
    {
        QFETCH(QString, mode);
        QFETCH(bool, passwordSent);
        testing::ProgramFolder folder;
        ClearTextServer server;
        QVERIFY(server.start());
        // Holds characters outside ASCII, so the search below has to look for its UTF-8 bytes, as
        // they travel on the wire.
        const QString password = QStringLiteral("口令-secret-7");
        VERIFY_OK(SaveHeadOfficeSettings({QStringLiteral("127.0.0.1,%1").arg(server.port()), "store", "hq", mode, 5}, password));
        db::Connection link;
        const Outcome connected = ConnectHeadOffice(link);
        QVERIFY(!connected);
        // Waits for the serving thread to end, so the bytes are complete before they are searched.
        const QByteArray received = server.finish();
        // Without this check the rows that expect no password would also pass when the client
        // never connected at all.
        QVERIFY2(!received.isEmpty(), "the client never reached the stand-in server");
        QCOMPARE(received.contains(password.toUtf8()), passwordSent);
        if (!passwordSent)
            QVERIFY2(connected.message().contains("SSL"), qPrintable(connected.message()));
    }

    void connection()
    {
        Chain chain(db::SQLite);
        db::Connection link;
        QCOMPARE(ConnectHeadOffice(link).message(), QStringLiteral("[服务器]还没有配置！"));
        // The password is saved along with the login here, while the database is still missing.
        // The next save passes an empty password, and the check after it expects the digest of
        // "secret": an empty password leaves the saved one in place.
        VERIFY_OK(SaveHeadOfficeSettings({"127.0.0.1", "storeMD5", ""}, "secret"));
        QCOMPARE(ConnectHeadOffice(link).message(), QStringLiteral("[数据库]还没有配置！"));
        VERIFY_OK(SaveHeadOfficeSettings({"127.0.0.1", "storeMD5", "hq"}, ""));
        Result<db::ConnectionParams> params = HeadOfficeParams();
        QVERIFY(params.ok());
        // With this login, whose name ends in MD5, the digest in upper-case hex goes out in place
        // of the password as typed.
        QCOMPARE(params->password, MD5HexUpper("secret"));
        // No mode was given in the settings, so the link asks for TLS rather than leaving the
        // choice to the server.
        QVERIFY(params->options.endsWith(";sslmode=require"));
        QCOMPARE(params->timeoutSeconds, DefaultHeadOfficeTimeout);
        DefaultIni->writeString("JK", "SslMode", "verify-full");
        QVERIFY(HeadOfficeParams()->options.endsWith(";sslmode=verify-full"));
        const QString authority = AppDir + "ca.crt";
        // Creates an empty file, which is enough here because the options are only put together
        // and no link is opened with them.
        QVERIFY(QFile(authority).open(QIODevice::WriteOnly));
        VERIFY_OK(SaveHeadOfficeSettings({"127.0.0.1", "storeMD5", "hq", "", 10, authority}, ""));
        QVERIFY(HeadOfficeParams()->options.contains(";sslmode=verify-full;sslrootcert="));

        // The system completes the connection from the listen queue even though no code accepts
        // it, so the client gets through and then waits for a reply that never comes.
        QTcpServer silent; // accepts and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        VERIFY_OK(SaveHeadOfficeSettings({QStringLiteral("127.0.0.1,%1").arg(silent.serverPort()), "store", "hq", "disable", 2}, ""));
        QElapsedTimer clock;
        clock.start();
        const Outcome down = ConnectHeadOffice(link);
        QVERIFY(!down.ok());
        QVERIFY2(down.message().startsWith(QStringLiteral("数据库链接失败！原因：")), qPrintable(down.message()));
        // The time-out set is 2 seconds; the wide margin allows for a slow machine and still
        // catches a wait without an end.
        QVERIFY2(clock.elapsed() < 15000, "the connect time-out did not end the wait");

        // The failed link was only an attempt on the side: the store's set still takes a sale, and
        // the upload over the chain's own head connection sends it.
        chain.sale("S1", "M01", 10, 0, {{"001", 1, 5}});
        const UploadRun later = chain.upload();
        QVERIFY2(later.ok(), qPrintable(later.failure));
        QCOMPARE(chain.headCount("select count(*) from XSD_ZB"), 1);
    }

    // The window offscreen: the counter kinds listed with their bill names, untick and tick all,
    // then an upload through its button.
    void window()
    {
        Chain chain(db::SQLite);
        // The window lists its kinds from this table, so it is filled with the dictionary's own
        // values and the names checked below are the real bill names.
        for (const QString &table : CounterUploadTables()) {
            const DictTable *dict = testing::ShippedDictionary().table(table);
            QVERIFY2(dict, qPrintable(table));
            put(chain.storeDb(), "GG_TB_ZB", {{"ID", dict->id}, {"TableName", table}, {"IsType", dict->isType},
                                              {"UpDownFlag", dict->upDownFlag}, {"BillName", dict->billName}});
        }
        chain.sale("S1", "M01", 100, 30, {{"001", 4, 18}});
        // Replaces the function the window connects with by one that opens the chain's database,
        // so no head-office settings are needed. It holds a reference to chain and is put back at
        // the end, before chain is gone.
        TFormZT_Up_DownData::Connector() = [&](db::Connection &link) {
            return link.open(chain.headDb.params()) ? Outcome() : Outcome::failure(link.lastError());
        };
        TFormZT_Up_DownData window;
        window.show();
        QCOMPARE(window.SQL_TB.recordCount(), 8);
        QCOMPARE(window.Panel_Tables->title(), QStringLiteral("<<1.门店上传业务数据>>功能相关表："));
        QCOMPARE(chain.store.scalar("select count(*) from GG_TB_ZB where IsExecute='F'").toInt(), 8);
        QCOMPARE(chain.store.scalar("select DisplayName from GG_TB_ZB where TableName='XSD_ZB'").toString(), QStringLiteral("销售出库单"));
        QVERIFY(window.CheckBox1->isChecked());
        // The box starts ticked while the rows stand at F, so the first click clears it and the
        // second ticks it and writes T to all eight rows.
        window.CheckBox1->click(); // unticks
        window.CheckBox1->click();
        QCOMPARE(chain.store.scalar("select count(*) from GG_TB_ZB where IsExecute='T'").toInt(), 8);
        // Leaves the partners out of this upload; the choice must also be remembered when the
        // window closes, which the check after reject() looks for.
        window.CheckBox_wldw_upload->setChecked(false);
        window.BitBtn11->click();
        QCOMPARE(chain.store.ui().lastText(), QStringLiteral("上传成功！"));
        QVERIFY(window.Memo1->toPlainText().contains(QStringLiteral("销售出库单: 1 条")));
        QCOMPARE(chain.stock("KCSL"), 6.0);
        QVERIFY(testing::SaveScreenshot(window, "FormUpload"));
        window.reject();
        // The default passed is true, so reading false means that the window did store the choice.
        QVERIFY(!DefaultIni->readBool("JK", "wldw_upload", true));
        TFormZT_Up_DownData::Connector() = ConnectHeadOffice;
    }
};

// Supplies a main with a QApplication, which the window test needs for its widgets. The moc output
// is included below because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestHeadOfficeUpload)
#include "tst_headofficeupload.moc"
