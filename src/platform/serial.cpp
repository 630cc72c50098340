/*
 * Moves single bytes through a serial device whose file descriptor is itself the handle and the
 * only state kept. The descriptor is non-blocking, so SerialReadByte returns at once.
 * SerialWriteByte and SerialWaitByte do their own waiting: they poll for up to 100 ms at a time
 * and try again.
 */
#include "platform/serial.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace vantor::platform {
namespace {

speed_t SpeedFor(uint32_t baud) {
    switch (baud) {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B19200;
    }
}

}  // namespace

SerialHandle OpenSerial(const char* device, uint32_t baud) {
    const int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kNoSerial;
    termios settings{};
    // Anything that is not a tty, such as a pipe, has no line settings and is used as opened.
    if (isatty(fd) && tcgetattr(fd, &settings) == 0) {
        cfmakeraw(&settings);
        // CSIZE is a mask over the data-bit field, so it has to be cleared before CS8 is set.
        settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE);
        settings.c_cflag |= CS8 | CLOCAL | CREAD;
        cfsetispeed(&settings, SpeedFor(baud));
        cfsetospeed(&settings, SpeedFor(baud));
        if (tcsetattr(fd, TCSANOW, &settings) != 0) {
            close(fd);
            return kNoSerial;
        }
    }
    return fd;
}

void CloseSerial(SerialHandle port) {
    if (port != kNoSerial) close(port);
}

bool SerialWriteByte(SerialHandle port, uint8_t byte) {
    for (;;) {
        const ssize_t put = write(port, &byte, 1);
        if (put == 1) return true;
        if (put < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd wait{port, POLLOUT, 0};
        poll(&wait, 1, 100);
    }
}

int SerialReadByte(SerialHandle port) {
    uint8_t byte = 0;
    const ssize_t got = read(port, &byte, 1);
    return got == 1 ? byte : -1;
}

int SerialWaitByte(SerialHandle port) {
    for (;;) {
        pollfd wait{port, POLLIN, 0};
        const int ready = poll(&wait, 1, 100);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (ready == 0) continue;
        // A hang-up (POLLHUP) is not tested here, so bytes that arrived before the other side
        // closed are still read; after them read returns 0.
        if (wait.revents & (POLLERR | POLLNVAL)) return -1;
        uint8_t byte = 0;
        const ssize_t got = read(port, &byte, 1);
        if (got == 1) return byte;
        // End of file (the other side closed) or a real error: nothing more
        // will arrive.
        if (got == 0 || (errno != EAGAIN && errno != EINTR)) return -1;
    }
}

}  // namespace vantor::platform
