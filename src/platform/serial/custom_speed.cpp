// termios2 lives in the kernel headers, which clash with <termios.h>: keep it in its own file.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cstdint>

extern "C" int ioctl(int fd, unsigned long request, ...);

int SerialSetCustomSpeed(int fd, uint32_t bitsPerSecond)
{
    struct termios2 tio;
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return -1;
    tio.c_cflag &= ~CBAUD;
    tio.c_cflag |= BOTHER;
    tio.c_ispeed = bitsPerSecond;
    tio.c_ospeed = bitsPerSecond;
    return ioctl(fd, TCSETS2, &tio) == 0 ? 0 : -1;
}
