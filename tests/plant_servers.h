#pragma once
// Real servers for the plant tests and benchmarks, each in a temporary folder on a free
// loopback port, started and stopped by their process ids:
//   PostgresServer   PostgreSQL 15: initdb and pg_ctl into the folder. PostgreSQL refuses
//                    to run as root, and the tests run as root in CI: then the folder is
//                    given to the unprivileged user "nobody" and every server command runs
//                    as that user (runuser). Password authentication (scram-sha-256) over
//                    TCP; TLS on request.
//   MosquittoBroker  mosquitto with a configuration file in the folder; TLS on request.
//   TestCertificates a certificate authority and a server certificate for 127.0.0.1 and
//                    localhost made with openssl, and a second authority that signed
//                    nothing (for the refusals).
// A server that is not installed fails the test with its package's name: it never passes
// silently.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <chrono>
#include <csignal>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <optional>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plant_test {

inline int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t size = sizeof a;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0;
    ::close(fd);
    return bound ? ntohs(a.sin_port) : 0;
}

inline bool process_alive(pid_t pid) {
    return pid > 0 && ::kill(pid, 0) == 0;
}

inline bool wait_gone(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (process_alive(pid)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Runs a command to its end; its output when it fails.
inline bool run(const QString& program, const QStringList& args, QString* output = nullptr,
                int limit_ms = 60000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool done = p.waitForFinished(limit_ms);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct TestCertificates {
    QString ca, ca_key, other_ca, server_cert, server_key;

    // Made in `folder`; false with `error` when openssl fails.
    bool make(const QString& folder, QString* error) {
        ca = folder + "/ca.crt";
        ca_key = folder + "/ca.key";
        other_ca = folder + "/other-ca.crt";
        server_cert = folder + "/server.crt";
        server_key = folder + "/server.key";
        const QString csr = folder + "/server.csr", ext = folder + "/server.ext";
        QFile f(ext);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        f.close();
        const QString openssl = QStandardPaths::findExecutable("openssl");
        if (openssl.isEmpty()) {
            *error = "openssl is not installed (package openssl)";
            return false;
        }
        const QList<QStringList> steps = {
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca,
             "-subj", "/CN=Tolvar test CA", "-days", "2"},
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", folder + "/other.key",
             "-out", other_ca, "-subj", "/CN=Another CA", "-days", "2"},
            {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", server_key, "-out", csr, "-subj",
             "/CN=localhost"},
            {"x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out",
             server_cert, "-days", "2", "-extfile", ext},
        };
        for (const QStringList& step : steps)
            if (!run(openssl, step, error))
                return false;
        return true;
    }
};

// An administrator's connection to the test server (the superuser "postgres").
class PgAdmin {
public:
    explicit PgAdmin(const QByteArray& conninfo)
        : conn_(PQconnectdb(conninfo.constData())) {}
    ~PgAdmin() { PQfinish(conn_); }
    PgAdmin(const PgAdmin&) = delete;
    PgAdmin& operator=(const PgAdmin&) = delete;

    bool ok() const { return PQstatus(conn_) == CONNECTION_OK; }
    QString error() const { return QString::fromUtf8(PQerrorMessage(conn_)); }
    // The rows of `sql` (test text only), or nullopt with error().
    std::optional<QList<QStringList>> query(const QByteArray& sql) {
        PGresult* r = PQexec(conn_, sql.constData());
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            last_ = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
            return std::nullopt;
        }
        QList<QStringList> rows;
        for (int i = 0; i < PQntuples(r); ++i) {
            QStringList row;
            for (int c = 0; c < PQnfields(r); ++c)
                row << QString::fromUtf8(PQgetvalue(r, i, c));
            rows << row;
        }
        PQclear(r);
        return rows;
    }
    QString last_error() const { return last_; }
    // The single value of `sql`, or "" on failure.
    QString value(const QByteArray& sql) {
        const auto rows = query(sql);
        return rows && !rows->isEmpty() && !rows->first().isEmpty() ? rows->first().first()
                                                                    : QString();
    }

private:
    PGconn* conn_;
    QString last_;
};

class PostgresServer {
public:
    static constexpr const char* station_user = "station";
    static constexpr const char* station_password = "station-secret";
    static constexpr const char* admin_password = "admin-secret";

    ~PostgresServer() { stop(); }

    // initdb into a new temporary folder, then start; false with error().
    // `durable` keeps fsync on (the benchmarks); the tests run without it.
    bool create(const TestCertificates* tls = nullptr, bool durable = false) {
        bin_ = qEnvironmentVariable("TOLVAR_PG_BIN", "/usr/lib/postgresql/15/bin");
        if (!QFile::exists(bin_ + "/initdb"))
            return fail("PostgreSQL 15 is not installed (package postgresql-15): no " + bin_ +
                        "/initdb");
        if (!dir_.isValid())
            return fail("no temporary folder");
        as_nobody_ = ::geteuid() == 0;
        data_ = dir_.path() + "/data";
        port_ = free_port();
        const QString pwfile = dir_.path() + "/admin-password";
        write_file(pwfile, admin_password);
        if (as_nobody_) {
            passwd entry{};
            passwd* nobody = nullptr;
            std::array<char, 1024> buffer{};
            if (::getpwnam_r("nobody", &entry, buffer.data(), buffer.size(), &nobody) != 0 ||
                !nobody)
                return fail("no user nobody to run PostgreSQL as");
            uid_ = nobody->pw_uid;
            gid_ = nobody->pw_gid;
            if (::chown(dir_.path().toLocal8Bit().constData(), uid_, gid_) != 0 ||
                ::chown(pwfile.toLocal8Bit().constData(), uid_, gid_) != 0)
                return fail("cannot give the folder to nobody");
        }
        QString out;
        if (!server_command(bin_ + "/initdb",
                            {"-D", data_, "-U", "postgres", "--auth=scram-sha-256",
                             "--pwfile=" + pwfile, "-E", "UTF8", "--locale=C", "--no-sync"},
                            &out))
            return fail("initdb failed: " + out);
        QString conf = QString("listen_addresses = '127.0.0.1'\nport = %1\n"
                               "unix_socket_directories = '%2'\nmax_connections = 60\n")
                           .arg(port_)
                           .arg(dir_.path());
        if (!durable)
            conf += "fsync = off\n";
        if (tls) {
            const QString key = dir_.path() + "/server.key", cert = dir_.path() + "/server.crt";
            QFile::copy(tls->server_key, key);
            QFile::copy(tls->server_cert, cert);
            QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner);
            if (as_nobody_) {
                ::chown(key.toLocal8Bit().constData(), uid_, gid_);
                ::chown(cert.toLocal8Bit().constData(), uid_, gid_);
            }
            conf += QString("ssl = on\nssl_cert_file = '%1'\nssl_key_file = '%2'\n").arg(cert, key);
        }
        append_file(data_ + "/postgresql.conf", conf.toUtf8());
        if (!start())
            return false;
        PgAdmin admin(admin_conninfo("postgres"));
        if (!admin.ok())
            return fail("cannot connect as postgres: " + admin.error());
        if (!admin.query(QByteArray("CREATE ROLE station LOGIN PASSWORD '") + station_password +
                         "'") ||
            !admin.query("CREATE DATABASE plant OWNER station"))
            return fail(admin.last_error());
        return true;
    }

    bool start() {
        QString out;
        if (!server_command(
                bin_ + "/pg_ctl",
                {"-D", data_, "-l", dir_.path() + "/server.log", "-w", "-t", "60", "start"}, &out))
            return fail("pg_ctl start failed: " + out + log());
        QFile pidfile(data_ + "/postmaster.pid");
        if (!pidfile.open(QIODevice::ReadOnly))
            return fail("no postmaster.pid");
        pid_ = pid_t(pidfile.readLine().trimmed().toInt());
        return pid_ > 0;
    }

    // A fast shutdown (SIGINT): sessions are ended, transactions rolled back.
    bool stop() { return signal_and_wait(SIGINT); }
    // An immediate shutdown (SIGQUIT): the server dies as in a crash and recovers from its
    // log at the next start.
    bool crash() { return signal_and_wait(SIGQUIT); }
    // Stops and resumes the whole server: connections stay open but nothing answers.
    void freeze() { signal_tree(SIGSTOP); }
    void thaw() { signal_tree(SIGCONT); }

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    QString error() const { return error_; }
    QString folder() const { return dir_.path(); }
    QByteArray admin_conninfo(const char* dbname = "plant") const {
        return QString("host=127.0.0.1 port=%1 dbname=%2 user=postgres password=%3 "
                       "sslmode=prefer")
            .arg(port_)
            .arg(dbname)
            .arg(admin_password)
            .toUtf8();
    }
    // The station's [Plant] database URL.
    QString station_url(const QString& query = {}) const {
        return QString("postgresql://station@127.0.0.1:%1/plant%2").arg(port_).arg(query);
    }
    QString log() const {
        QFile f(dir_.path() + "/server.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(2000)) : QString();
    }

private:
    bool fail(const QString& why) {
        error_ = why;
        return false;
    }
    static void write_file(const QString& path, const QByteArray& text) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    static void append_file(const QString& path, const QByteArray& text) {
        QFile f(path);
        f.open(QIODevice::Append);
        f.write(text);
    }
    bool server_command(const QString& program, const QStringList& args, QString* out) const {
        if (!as_nobody_)
            return run(program, args, out);
        return run("runuser", QStringList{"-u", "nobody", "--", program} + args, out);
    }
    bool signal_and_wait(int sig) {
        if (!process_alive(pid_))
            return true;
        ::kill(pid_, sig);
        const bool gone = wait_gone(pid_, std::chrono::seconds(30));
        pid_ = 0;
        return gone;
    }
    void signal_tree(int sig) const {
        // The postmaster and its children (pgrep -P lists them).
        QString children;
        run("pgrep", {"-P", QString::number(pid_)}, &children);
        for (const QString& child : children.split('\n', Qt::SkipEmptyParts))
            ::kill(pid_t(child.toInt()), sig);
        ::kill(pid_, sig);
    }

    QTemporaryDir dir_;
    QString bin_;
    QString data_;
    QString error_;
    int port_ = 0;
    pid_t pid_ = 0;
    bool as_nobody_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

class MosquittoBroker {
public:
    ~MosquittoBroker() { stop(); }

    bool start(const TestCertificates* tls = nullptr) {
        const QString program = QStandardPaths::findExecutable(
            "mosquitto", {"/usr/sbin", "/usr/bin", "/usr/local/sbin"});
        if (program.isEmpty())
            return fail("mosquitto is not installed (package mosquitto)");
        if (port_ == 0)
            port_ = free_port();
        const QString conf = dir_.path() + "/mosquitto.conf";
        QString text =
            QString("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n").arg(port_);
        // As root the broker would change to the user "mosquitto", who cannot read the folder.
        if (::geteuid() == 0)
            text += "user root\n";
        if (tls)
            text += QString("cafile %1\ncertfile %2\nkeyfile %3\n")
                        .arg(tls->ca, tls->server_cert, tls->server_key);
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly))
            return fail("cannot write " + conf);
        f.write(text.toUtf8());
        f.close();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, {"-c", conf});
        if (!process_.waitForStarted())
            return fail("mosquitto did not start");
        // Ready once it takes a connection.
        for (int i = 0; i < 100; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(quint16(port_));
            const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
            if (up)
                return true;
            if (process_.state() == QProcess::NotRunning)
                return fail("mosquitto ended: " + QString::fromLocal8Bit(process_.readAll()));
            QThread::msleep(50);
        }
        return fail("mosquitto takes no connection");
    }

    // By its process id, as a broker restarted by its service manager: the same port again
    // at the next start().
    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process_.processId()), SIGTERM);
        process_.waitForFinished(10000);
    }

    int port() const { return port_; }
    QString error() const { return error_; }

private:
    bool fail(const QString& why) {
        error_ = why;
        return false;
    }
    QTemporaryDir dir_;
    QProcess process_;
    QString error_;
    int port_ = 0;
};

} // namespace plant_test
