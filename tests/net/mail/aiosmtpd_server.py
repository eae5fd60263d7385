"""A real SMTP server for the delivery tests: aiosmtpd on 127.0.0.1 with
STARTTLS and AUTH LOGIN (only after TLS), one accepted user. Each message is
stored as received (after the server's own dot handling) in the mail folder.
Prints the port when it listens; stops when its standard input ends.

Arguments: certificate, key, mail folder, user, password."""

import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

cert, key, folder, user, password = sys.argv[1:6]


class Store:
    def __init__(self):
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        name = os.path.join(folder, "%04d" % self.count)
        self.count += 1
        with open(name + ".tmp", "wb") as f:
            f.write(envelope.original_content)
        with open(name + ".env", "w") as f:
            f.write("%s\n%s\n%s\n" % (envelope.mail_from, ",".join(envelope.rcpt_tos), session.authenticated))
        os.rename(name + ".tmp", name + ".eml")
        return "250 OK"


def authenticate(server, session, envelope, mechanism, data):
    if isinstance(data, LoginPassword) and data.login == user.encode() and data.password == password.encode():
        return AuthResult(success=True)
    return AuthResult(success=False, handled=False)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(cert, key)
port = free_port()
controller = Controller(Store(), hostname="127.0.0.1", port=port, tls_context=context,
                        authenticator=authenticate, auth_require_tls=True, auth_required=True)
controller.start()
print(port, flush=True)
sys.stdin.read()
controller.stop()
