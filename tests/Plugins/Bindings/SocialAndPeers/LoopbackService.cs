using System;
using System.Collections.Generic;
using System.IO;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Threading;

// The plug-ins' remote service on the loopback: answers by path, keeps every
// request ("METHOD /path body"), one connection at a time on its thread.
public class LoopbackService
{
    public readonly int port;
    readonly TcpListener m_Listener;
    readonly List<string> m_Requests = new List<string>();
    public volatile bool heldClosed;

    public LoopbackService()
    {
        m_Listener = new TcpListener(IPAddress.Loopback, 0);
        m_Listener.Start();
        port = ((IPEndPoint)m_Listener.LocalEndpoint).Port;
        Thread thread = new Thread(Serve);
        thread.IsBackground = true;
        thread.Start();
    }

    public string Address
    {
        get { return "http://127.0.0.1:" + port; }
    }

    public List<string> Requests
    {
        get { lock (m_Requests) return new List<string>(m_Requests); }
    }

    void Serve()
    {
        for (;;)
        {
            TcpClient client;
            try { client = m_Listener.AcceptTcpClient(); }
            catch (Exception) { return; }
            try { Answer(client); }
            catch (Exception) { }
            client.Close();
        }
    }

    void Answer(TcpClient client)
    {
        NetworkStream stream = client.GetStream();
        MemoryStream received = new MemoryStream();
        byte[] buffer = new byte[4096];
        int expected = -1, headerEnd = -1;
        string text = "";
        while (expected < 0 || received.Length < expected)
        {
            int n = stream.Read(buffer, 0, buffer.Length);
            if (n <= 0)
                return;
            received.Write(buffer, 0, n);
            text = Encoding.UTF8.GetString(received.ToArray());
            headerEnd = text.IndexOf("\r\n\r\n");
            if (headerEnd >= 0 && expected < 0)
            {
                int length = 0;
                foreach (string line in text.Substring(0, headerEnd).Split('\n'))
                    if (line.ToLowerInvariant().StartsWith("content-length:"))
                        length = int.Parse(line.Substring(15).Trim());
                expected = Encoding.UTF8.GetByteCount(text.Substring(0, headerEnd + 4)) + length;
            }
        }
        string[] requestLine = text.Substring(0, text.IndexOf("\r\n")).Split(' ');
        string path = requestLine[1];
        lock (m_Requests)
            m_Requests.Add(requestLine[0] + " " + path + " " + text.Substring(headerEnd + 4));
        if (path == "/hold")
        {
            // Answers a byte at a time, until the client gives up.
            byte[] held = Encoding.ASCII.GetBytes("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
            try
            {
                stream.Write(held, 0, held.Length);
                for (int i = 0; i < 500; i++)
                {
                    stream.Write(new byte[] { 32 }, 0, 1);
                    Thread.Sleep(20);
                }
            }
            catch (Exception)
            {
                heldClosed = true;
            }
            return;
        }
        int status = 200;
        string body = "{}";
        if (path == "/social/graph/login")
            body = "{\"accessToken\": \"token-1\"}";
        else if (path == "/social/graph/me")
            body = "{\"name\": \"Pat\", \"id\": \"1\"}";
        else if (path == "/social/graph/me/friends")
            body = "{\"data\": [{\"name\": \"Kim\"}]}";
        else if (path == "/social/microblog/login")
            body = "{\"name\": \"pat\"}";
        else if (path == "/social/microblog/statuses")
        {
            status = 403;
            body = "{\"error\": \"Status is a duplicate.\"}";
        }
        else if (path.EndsWith("/broken"))
        {
            status = 500;
            body = "{\"error\": \"down\"}";
        }
        byte[] bytes = Encoding.UTF8.GetBytes(body);
        bool cut = path.EndsWith("/cut");
        string head = "HTTP/1.1 " + status + " X\r\nContent-Type: application/json\r\nContent-Length: " + (cut ? bytes.Length + 100 : bytes.Length) +
                      "\r\nConnection: close\r\n\r\n";
        byte[] headBytes = Encoding.ASCII.GetBytes(head);
        stream.Write(headBytes, 0, headBytes.Length);
        stream.Write(bytes, 0, bytes.Length);
    }
}
