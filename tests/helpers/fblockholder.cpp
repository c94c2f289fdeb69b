// A hung database program, for the tests: holds what such a program would and stops itself.
//   fblockholder init FILE   takes the engine's start-up lock file FILE exclusively
//   fblockholder attach DB   opens the database DB with the embedded engine
// It prints "held" once it holds the file, then stops (SIGSTOP) until it is killed; it dies with its parent.
//   fblockholder open DB     a program that cannot open DB: tries for half a second, prints why, and ends with
//                            status 3 (while its attempt still waits in the engine)

#include "platform/db/FbDatabase.h"

#include <ibase.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 3)
        return 2;
    if (std::strcmp(argv[1], "init") == 0) {
        const int fd = open(argv[2], O_RDWR | O_CREAT, 0660);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            return 1;
    } else if (std::strcmp(argv[1], "attach") == 0) {
        const char user[] = "KSHOP", password[] = "QUILT";
        char dpb[64];
        int n = 0;
        dpb[n++] = isc_dpb_version1;
        dpb[n++] = isc_dpb_user_name;
        dpb[n++] = char(sizeof user - 1);
        std::memcpy(dpb + n, user, sizeof user - 1);
        n += int(sizeof user - 1);
        dpb[n++] = isc_dpb_password;
        dpb[n++] = char(sizeof password - 1);
        std::memcpy(dpb + n, password, sizeof password - 1);
        n += int(sizeof password - 1);
        ISC_STATUS_ARRAY status;
        isc_db_handle db = 0;
        if (isc_attach_database(status, 0, argv[2], &db, short(n), dpb)) {
            isc_print_status(status);
            return 1;
        }
    } else if (std::strcmp(argv[1], "open") == 0) {
        FbDatabase db;
        db.setFileName(QString::fromLocal8Bit(argv[2]));
        db.setUser(QStringLiteral("KSHOP"));
        db.setPassword(QStringLiteral("QUILT"));
        db.setConnectTimeout(500);
        if (db.connect())
            return 0;
        std::printf("%s\n", db.lastError().message.toLocal8Bit().constData());
        return 3;
    } else {
        return 2;
    }
    std::printf("held\n");
    std::fflush(stdout);
    raise(SIGSTOP);
    return 0;
}
