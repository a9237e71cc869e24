#!/usr/bin/python3
"""A Modbus TCP to RTU gateway of another make than the simulator's own.

Made of Debian's pymodbus 3.0: its TCP server takes the clients, and a
context whose slave contexts pass every read and write on to its RTU
client on one serial line, the unit id as the slave address. The slave's
own exceptions go back as they came; where the line gives no usable reply
in the time-out (a silent unit, a garbled reply) the gateway answers
exception 0x0B itself. A broadcast (unit 0) is passed on and never
answered. One line: the requests of all clients reach it one at a time.

    pymodbus_gateway.py LINE RATE PARITY PORT [PORT_FILE] [--timeout MS]

LINE: the serial device, at RATE bit/s and PARITY, N, E or O (a
pseudo-terminal, such as the simulator's, keeps the rate alone); PORT:
where it listens on 127.0.0.1, 0 for a free one, which is then written to
PORT_FILE once it accepts. Ends on SIGTERM with 0.
"""
import argparse
import asyncio
import logging
import os
import signal
import sys

from pymodbus.client import ModbusSerialClient
from pymodbus.datastore import ModbusServerContext
from pymodbus.framer.socket_framer import ModbusSocketFramer
from pymodbus.interfaces import IModbusSlaveContext
from pymodbus.pdu import ExceptionResponse
from pymodbus.pdu import ModbusExceptions
from pymodbus.server.async_io import ModbusConnectedRequestHandler
from pymodbus.server.async_io import ModbusTcpServer

HOST = "127.0.0.1"
BROADCAST = 0
LAST_UNIT = 247
DEFAULT_TIMEOUT_MS = 300
PSEUDO_TERMINALS = "/dev/pts/"

READ_HOLDING = 3
READ_INPUT = 4
WRITE_SINGLE = 6
WRITE_MULTIPLE = 16


class SerialAnswer(Exception):
    """What the serial side gave instead of a normal reply: an exception code."""

    def __init__(self, code):
        super().__init__(f"exception {code}")
        self.code = code


class ForwardingSlave(IModbusSlaveContext):
    """One unit id: each read and write goes to the line as that slave's."""

    def __init__(self, line, unit):
        self.line = line
        self.unit = unit
        self.written = {}

    def reset(self):
        pass

    def validate(self, fc_as_hex, address, count=1):
        # The slave judges its own addresses.
        return True

    def getValues(self, fc_as_hex, address, count=1):
        if fc_as_hex == WRITE_SINGLE:
            # The reply to a single write echoes the value the slave took.
            return [self.written[address]]
        if fc_as_hex == READ_HOLDING:
            reply = self.line.read_holding_registers(address, count, slave=self.unit)
        elif fc_as_hex == READ_INPUT:
            reply = self.line.read_input_registers(address, count, slave=self.unit)
        else:
            raise SerialAnswer(ModbusExceptions.IllegalFunction)
        return self.checked(reply).registers

    def setValues(self, fc_as_hex, address, values):
        if fc_as_hex == WRITE_SINGLE:
            reply = self.line.write_register(address, values[0], slave=self.unit)
            self.written[address] = self.checked(reply).value
        elif fc_as_hex == WRITE_MULTIPLE:
            self.checked(self.line.write_registers(address, values, slave=self.unit))
        else:
            raise SerialAnswer(ModbusExceptions.IllegalFunction)

    def checked(self, reply):
        if self.unit == BROADCAST:
            # Nobody answers; the gateway neither.
            raise SerialAnswer(None)
        if isinstance(reply, ExceptionResponse):
            raise SerialAnswer(reply.exception_code)
        if reply is None or not hasattr(reply, "isError") or reply.isError():
            raise SerialAnswer(ModbusExceptions.GatewayNoResponse)
        return reply


class GatewayConnection(ModbusConnectedRequestHandler):
    """A client's connection: its requests answered with what the line gave."""

    def execute(self, request, *addr):
        context = self.server.context[request.unit_id]
        try:
            response = request.execute(context)
        except SerialAnswer as answer:
            if answer.code is None:
                return
            response = request.doException(answer.code)
        except Exception:  # pylint: disable=broad-except
            # The line itself failed (gone, unreadable): nothing came back.
            response = request.doException(ModbusExceptions.GatewayNoResponse)
        response.transaction_id = request.transaction_id
        response.unit_id = request.unit_id
        self.send(response, *addr)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description="Modbus TCP to RTU gateway")
    parser.add_argument("line")
    parser.add_argument("rate", type=int)
    parser.add_argument("parity", choices=["N", "E", "O"])
    parser.add_argument("port", type=int)
    parser.add_argument("port_file", nargs="?")
    parser.add_argument("--timeout", type=int, default=DEFAULT_TIMEOUT_MS,
                        help="how long the line is given to answer, in ms")
    arguments = parser.parse_args(argv)
    if arguments.port == 0 and not arguments.port_file:
        parser.error("a free port (0) needs a port file")
    return arguments


def line_parity(arguments):
    # A pseudo-terminal keeps no parity: the kernel drops PARENB, and fails
    # a change that asks for nothing else, as an open after the first does.
    if os.path.realpath(arguments.line).startswith(PSEUDO_TERMINALS):
        return "N"
    return arguments.parity


def open_line(arguments):
    line = ModbusSerialClient(arguments.line, baudrate=arguments.rate,
                              parity=line_parity(arguments),
                              bytesize=8, stopbits=1, retries=0, retry_on_empty=False,
                              strict=False, broadcast_enable=True, reset_socket=False)
    # The constructor keeps whole seconds only; the line's read time-out
    # is taken from here when it opens.
    line.params.timeout = arguments.timeout / 1000.0
    if not line.connect():
        sys.exit(f"pymodbus_gateway: cannot open {arguments.line}")
    return line


def write_port(path, port):
    # Whole or not at all: the reader polls for the file.
    partial = path + ".partial"
    with open(partial, "w", encoding="ascii") as file:
        file.write(f"{port}\n")
    os.replace(partial, path)


async def serve(arguments, line):
    slaves = {unit: ForwardingSlave(line, unit) for unit in range(BROADCAST, LAST_UNIT + 1)}
    context = ModbusServerContext(slaves=slaves, single=False)
    server = ModbusTcpServer(context, ModbusSocketFramer, address=(HOST, arguments.port),
                             handler=GatewayConnection, allow_reuse_address=True)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    loop.add_signal_handler(signal.SIGINT, stop.set)
    serving = asyncio.create_task(server.serve_forever())
    await asyncio.wait([server.serving, serving], return_when=asyncio.FIRST_COMPLETED)
    if serving.done():
        serving.result()  # the error of a listen that failed
        return 1
    if arguments.port_file:
        write_port(arguments.port_file, server.server.sockets[0].getsockname()[1])
    await stop.wait()
    await server.shutdown()
    serving.cancel()
    return 0


def main(argv):
    arguments = parse_arguments(argv)
    # pymodbus logs each garbled or missing reply as an error: expected here.
    logging.getLogger("pymodbus").setLevel(logging.CRITICAL)
    line = open_line(arguments)
    try:
        return asyncio.run(serve(arguments, line))
    finally:
        line.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
