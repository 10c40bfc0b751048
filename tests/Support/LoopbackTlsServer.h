#pragma once
// An HTTPS server on 127.0.0.1 at a port the system picks, answering every
// request with one body. Its certificate is made in memory for this run
// only: signed by itself (nobody vouches for it), or by an authority of the
// test's own whose certificate is written to a file the client may be told
// to trust. One connection at a time. Plain sockets, OpenSSL and one thread.
#include "tests/Support/LoopbackHttpServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

class LoopbackTlsServer
{
public:
    // With `authorityFile` empty the certificate is self-signed; otherwise
    // an authority is made, signs it, and its certificate goes to that file.
    explicit LoopbackTlsServer(std::string body, const std::string& authorityFile = std::string())
        : m_Body(std::move(body))
    {
        // A client that refuses the certificate hangs up mid-handshake: the
        // writes that follow must fail, not stop the test's process.
        signal(SIGPIPE, SIG_IGN);
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = MakeCertificate(key, "127.0.0.1");
        if (authorityFile.empty())
            X509_sign(cert, key, EVP_sha256());
        else
        {
            EVP_PKEY* authorityKey = EVP_EC_gen("P-256");
            X509* authority = MakeCertificate(authorityKey, "Loopback Test Authority");
            X509V3_CTX context;
            X509V3_set_ctx_nodb(&context);
            X509V3_set_ctx(&context, authority, authority, nullptr, nullptr, 0);
            AddExtension(authority, &context, NID_basic_constraints, "critical,CA:TRUE");
            AddExtension(authority, &context, NID_key_usage, "critical,keyCertSign,cRLSign");
            X509_sign(authority, authorityKey, EVP_sha256());
            X509_set_issuer_name(cert, X509_get_subject_name(authority));
            X509V3_set_ctx(&context, authority, cert, nullptr, nullptr, 0);
            AddExtension(cert, &context, NID_subject_alt_name, "IP:127.0.0.1");
            X509_sign(cert, authorityKey, EVP_sha256());
            if (FILE* file = fopen(authorityFile.c_str(), "w"))
            {
                PEM_write_X509(file, authority);
                fclose(file);
            }
            X509_free(authority);
            EVP_PKEY_free(authorityKey);
        }
        m_Context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_Context, cert);
        SSL_CTX_use_PrivateKey(m_Context, key);
        X509_free(cert);
        EVP_PKEY_free(key);
        m_Listen = BindLoopbackSocket(m_Port);
        listen(m_Listen, 4);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~LoopbackTlsServer()
    {
        m_Stop = true;
        m_Thread.join();
        close(m_Listen);
        SSL_CTX_free(m_Context);
    }
    LoopbackTlsServer(const LoopbackTlsServer&) = delete;
    LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

    int Port() const { return m_Port; }
    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(m_Port) + path; }
    // Requests read: a client that refused the certificate sends none.
    int Requests() const { return m_Requests; }

private:
    static X509* MakeCertificate(EVP_PKEY* key, const char* commonName)
    {
        X509* cert = X509_new();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        return cert;
    }
    static void AddExtension(X509* cert, X509V3_CTX* context, int nid, const char* value)
    {
        if (X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, context, nid, value))
        {
            X509_add_ext(cert, extension, -1);
            X509_EXTENSION_free(extension);
        }
    }

    void Serve()
    {
        while (!m_Stop)
        {
            pollfd p = {m_Listen, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            int client = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            timeval timeout = {5, 0};
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            SSL* ssl = SSL_new(m_Context);
            SSL_set_fd(ssl, client);
            std::string request;
            if (SSL_accept(ssl) == 1)
            {
                // The request's head, then the answer, whatever was asked.
                char buffer[2048];
                int n = 0;
                while (request.find("\r\n\r\n") == std::string::npos && (n = SSL_read(ssl, buffer, sizeof buffer)) > 0)
                    request.append(buffer, size_t(n));
            }
            if (request.find("\r\n\r\n") != std::string::npos)
            {
                m_Requests++;
                const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                          std::to_string(m_Body.size()) + "\r\nConnection: close\r\n\r\n" + m_Body;
                size_t sent = 0;
                while (sent < reply.size() && !m_Stop)
                {
                    const int wrote = SSL_write(ssl, reply.data() + sent, int(std::min<size_t>(reply.size() - sent, 16384)));
                    if (wrote <= 0)
                        break;
                    sent += size_t(wrote);
                }
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            close(client);
        }
    }

    std::string m_Body;
    SSL_CTX* m_Context = nullptr;
    int m_Listen = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Requests{0};
    std::thread m_Thread;
};
