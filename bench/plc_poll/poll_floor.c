/*
 * Makes one poll over a fresh loopback connection, strictly in turn: each answer is read in full
 * before the next request goes out, and the first failure ends the poll with -1.
 */
#include "poll_floor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

static int read_exactly(int s, unsigned char* into, size_t size) {
    size_t got = 0;
    while (got < size) {
        /* TCP may deliver an answer in pieces, say 10 bytes and then 7, so each pass asks only for
           the rest. */
        const ssize_t n = read(s, into + got, size - got);
        /* 0 means the peer closed early; without this exit the loop would spin forever. */
        if (n <= 0)
            return -1;
        got += (size_t)n;
    }
    return 0;
}

static int exchange(int s, unsigned char* request, int serial) {
    unsigned char answer[17];
    /* Low byte first: serial 300 (0x012C) goes out as 2C 01. The other 25 bytes stay as the caller
       set them. */
    request[2] = (unsigned char)(serial & 0xFF);
    request[3] = (unsigned char)(serial >> 8);
    if (write(s, request, 27) != 27 || read_exactly(s, answer, sizeof answer) != 0)
        return -1;
    return answer[0] == 0xD4 && answer[2] == request[2] && answer[3] == request[3] ? 0 : -1;
}

int floor_poll(uint16_t port, int reads) {
    /* 4E, serial, network 00, PC FF, I/O 03FF, station 00, length 14, timer 0010,
     * batch read 0401 / 0002, D100 (A8), 1 point */
    unsigned char request[27] = {0x54, 0,    0,    0, 0,    0,    0,    0xFF, 0xFF,
                                 0x03, 0,    0x0E, 0, 0x10, 0,    0x01, 0x04, 0x02,
                                 0,    0x64, 0,    0, 0,    0xA8, 0,    1,    0};
    struct sockaddr_in address = {0};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return -1;
    const int on = 1;
    int result = connect(s, (struct sockaddr*)&address, sizeof address) == 0 &&
                         setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0
                     ? 0
                     : -1;
    /* Serials run from 1 to `reads`; a failed connect skips the loop but still reaches close. */
    for (int i = 0; i < reads && result == 0; ++i)
        result = exchange(s, request, i + 1);
    close(s);
    return result;
}
