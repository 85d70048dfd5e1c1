# Runs Debian's Orca with every word it speaks going to its debug log, line
# by line as it goes, and no speech server (none is needed, none may run).
#   /usr/bin/python3 orca_to_log.py <debug log>
import builtins
import runpy
import sys

log = sys.argv[1]
opened = builtins.open


def line_by_line(file, mode='r', buffering=-1, *args, **kwargs):
    if file == log and 'w' in mode:
        buffering = 1
    return opened(file, mode, buffering, *args, **kwargs)


builtins.open = line_by_line
import orca.speech  # noqa: E402  (Orca's own module, before Orca starts)

orca.speech.init = lambda: None
sys.argv = ['orca', '--replace', '--debug-file=' + log]
runpy.run_path('/usr/bin/orca', run_name='__main__')
