#pragma once

// A certificate authority made with the openssl command for one test run, and
// server certificates it signed, in a private temporary folder removed with
// the object. Nothing here is trusted by the system: a client trusts the
// authority only when given `caFile()`.

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

class TestCertificates
{
public:
    TestCertificates()
    {
        char pattern[] = "/tmp/lumaret-test-ca-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("test certificates: no temporary folder");
        folder = pattern;
        run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
            " -subj '/CN=Lumaret Test Authority' -addext basicConstraints=critical,CA:TRUE"
            " -addext keyUsage=critical,keyCertSign,cRLSign -keyout ca.key -out ca.pem");
    }

    ~TestCertificates() { std::system(("rm -rf '" + folder + "'").c_str()); }

    std::string caFile() const { return folder + "/ca.pem"; }

    /// Makes "<name>.pem" and "<name>.key": a server certificate for
    /// `dnsName` (and 127.0.0.1 when `withLoopbackAddress`) signed by the
    /// authority.
    void makeServerCertificate(const std::string& name, const std::string& dnsName, bool withLoopbackAddress)
    {
        std::ofstream(folder + "/" + name + ".ext") << "basicConstraints=CA:FALSE\nsubjectAltName=DNS:" << dnsName
                                                    << (withLoopbackAddress ? ",IP:127.0.0.1" : "") << "\n";
        run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=" + dnsName + "' -keyout " +
            name + ".key -out " + name + ".csr");
        run("openssl x509 -req -in " + name + ".csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile " + name +
            ".ext -out " + name + ".pem");
    }

    std::string certificateFile(const std::string& name) const { return folder + "/" + name + ".pem"; }
    std::string keyFile(const std::string& name) const { return folder + "/" + name + ".key"; }

private:
    void run(const std::string& command) const
    {
        const std::string line = "cd '" + folder + "' && " + command + " >/dev/null 2>&1";
        if (std::system(line.c_str()) != 0)
            throw std::runtime_error("test certificates: failed: " + command);
    }

    std::string folder;
};
