// Stands in for the image decoder in tests: takes its file and its output as
// the decoder does (one message on its standard input, the socket), makes
// them its standard input and output, and runs the shell script named as it
// was started, with ".sh" added. A script so run writes what the program
// reads from the decoder.
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

int main(int, char** argv)
{
    char name[4096];
    union
    {
        char buffer[CMSG_SPACE(2 * sizeof(int))];
        struct cmsghdr align;
    } control;
    struct iovec part = {name, sizeof name};
    struct msghdr message;
    std::memset(&message, 0, sizeof message);
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control.buffer;
    message.msg_controllen = sizeof control.buffer;
    if (::recvmsg(STDIN_FILENO, &message, 0) <= 0)
        return 4;
    const struct cmsghdr* rights = CMSG_FIRSTHDR(&message);
    if (!rights || rights->cmsg_type != SCM_RIGHTS || rights->cmsg_len != CMSG_LEN(2 * sizeof(int)))
        return 4;
    int descriptors[2];
    std::memcpy(descriptors, CMSG_DATA(rights), sizeof descriptors);
    if (::dup2(descriptors[0], STDIN_FILENO) < 0 || ::dup2(descriptors[1], STDOUT_FILENO) < 0)
        return 4;
    ::close(descriptors[0]);
    ::close(descriptors[1]);
    const std::string script = std::string(argv[0]) + ".sh";
    ::execl("/bin/sh", "sh", script.c_str(), static_cast<char*>(nullptr));
    return 127;
}
