/* The PLC of the poll benchmark, the same for the station and the floor: answers every 4E
 * request with a one-word answer carrying the request's serial, one connection after the
 * other, and nothing else. Prints its port once it listens; runs until it is killed. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

static int read_exactly(int s, unsigned char* into, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(s, into + got, size - got);
        if (n <= 0)
            return -1;
        got += (size_t)n;
    }
    return 0;
}

static void serve(int s) {
    unsigned char request[256];
    unsigned char answer[17] = {0xD4, 0, 0, 0, 0, 0, 0,    0xFF, 0xFF,
                                0x03, 0, 4, 0, 0, 0, 0x34, 0x12};
    for (;;) {
        if (read_exactly(s, request, 13) != 0)
            return;
        const size_t length = (size_t)(request[11] | request[12] << 8);
        if (length > sizeof request - 13 || read_exactly(s, request + 13, length) != 0)
            return;
        answer[2] = request[2];
        answer[3] = request[3];
        if (write(s, answer, sizeof answer) != (ssize_t)sizeof answer)
            return;
    }
}

int main(void) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {0};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || bind(listener, (struct sockaddr*)&address, sizeof address) != 0 ||
        listen(listener, 16) != 0 ||
        getsockname(listener, (struct sockaddr*)&address, &size) != 0) {
        perror("plc_poll_server");
        return 1;
    }
    printf("%u\n", (unsigned)ntohs(address.sin_port));
    fflush(stdout);
    for (;;) {
        const int s = accept(listener, NULL, NULL);
        if (s < 0)
            continue;
        const int on = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        serve(s);
        close(s);
    }
}
