#!/usr/bin/python3
"""Loopback FTP server of the transfer tests: anonymous, read-only, serving FOLDER.

Usage: loopback_ftp.py FOLDER
Listens on 127.0.0.1 on a free port, prints "PORT <n>" and ends when its standard input closes.
"""
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

logging.basicConfig(level=logging.ERROR)
authorizer = DummyAuthorizer()
authorizer.add_anonymous(sys.argv[1])
FTPHandler.authorizer = authorizer
FTPHandler.masquerade_address = None
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print("PORT", server.address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
os._exit(0)
