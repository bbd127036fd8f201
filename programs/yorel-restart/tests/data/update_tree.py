# Trees for the update step's tests.
#   build CASE DIR: DIR/root/inst (an installation holding its "update"
#                   folder) and DIR/root/outside, and the tree expected after
#                   the step in DIR/expected.
#   check DIR:      compares DIR/root with DIR/expected (folders, links by
#                   their target, file bytes); prints each difference.
import filecmp
import os
import sys

LIST = 'update/system/aps_addonmanager/installed/removed_files.xml'


def put(base, files):
    for path, content in files.items():
        full = os.path.join(base, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if isinstance(content, tuple):
            os.symlink(content[1], full)
        else:
            with open(full, 'wb') as out:
                out.write(content.encode('utf-8') if isinstance(content, str) else content)


def removed(locations, encoding='utf-16'):
    body = ''.join('<FILE LOCATION="%s"/>' % l for l in locations)
    return ('<?xml version="1.0" encoding="%s"?><REMOVED>%s</REMOVED>' % (encoding.upper(), body)).encode(encoding)


def case(name, top):
    outside = {'outside/victim': 'victim', 'outside/secret': 'secret', 'outside/file': 'file'}
    if name == 'basic':
        listed = removed(['system/gone.so', 'lib/gone2', 'missing/none', '../outside/victim',
                          os.path.join(top, 'root/outside/file'), 'update/keep', 'system', 'a/./b', ''])
        before = {'keep.txt': 'keep', 'system/old.so': 'old', 'system/gone.so': 'gone', 'lib/gone2': 'g2',
                  'system/aps_addonmanager/installed/installed_components.xml': 'old record',
                  'update/system/old.so': 'new', 'update/system/new.so': 'new so',
                  'update/deep/a/b/c.txt': 'nested \u00e4',
                  'update/system/aps_addonmanager/installed/installed_components.xml': 'new record',
                  LIST: listed}
        after = {'keep.txt': 'keep', 'system/old.so': 'new', 'system/new.so': 'new so',
                 'deep/a/b/c.txt': 'nested \u00e4',
                 'system/aps_addonmanager/installed/installed_components.xml': 'new record',
                 LIST[len('update/'):]: listed}
        folders = ['lib']
    elif name == 'links':
        listed = removed(['linked/file', 'system/planted'], 'utf-8')
        before = {'system/lib.so': ('link', '../../outside/secret'), 'linked': ('link', '../outside'),
                  'system/planted': ('link', '../../outside/victim'),
                  'update/system/lib.so': 'new lib', 'update/system/evil': ('link', '../../../outside/secret'),
                  'update/system/evil_folder': ('link', '../../../outside'), LIST: listed}
        after = {'system/lib.so': 'new lib', 'linked': ('link', '../outside'), LIST[len('update/'):]: listed}
        folders = []
    elif name == 'badlist':
        before = {'system/a.so': 'a', 'update/system/b.so': 'b', LIST: '<REMOVED><FILE LOCATION="system/a.so"'}
        after = {'system/a.so': 'a', 'system/b.so': 'b', LIST[len('update/'):]: '<REMOVED><FILE LOCATION="system/a.so"'}
        folders = []
    else:
        raise SystemExit('no case ' + name)
    put(os.path.join(top, 'root'), outside)
    put(os.path.join(top, 'expected'), outside)
    put(os.path.join(top, 'root/inst'), before)
    put(os.path.join(top, 'expected/inst'), after)
    for folder in folders:
        os.makedirs(os.path.join(top, 'expected/inst', folder), exist_ok=True)


def listing(base):
    found = {}
    for folder, subfolders, files in os.walk(base):
        for entry in subfolders + files:
            full = os.path.join(folder, entry)
            relative = os.path.relpath(full, base)
            if os.path.islink(full):
                found[relative] = ('link', os.readlink(full))
            elif os.path.isdir(full):
                found[relative] = ('folder', None)
            else:
                found[relative] = ('file', full)
    return found


def check(top):
    got, want = listing(os.path.join(top, 'root')), listing(os.path.join(top, 'expected'))
    problems = []
    for path in sorted(set(got) | set(want)):
        if path not in got:
            problems.append('missing ' + path)
        elif path not in want:
            problems.append('unexpected ' + path)
        elif got[path][0] != want[path][0]:
            problems.append('%s is a %s, not a %s' % (path, got[path][0], want[path][0]))
        elif got[path][0] == 'link' and got[path][1] != want[path][1]:
            problems.append('link %s points to %s' % (path, got[path][1]))
        elif got[path][0] == 'file' and not filecmp.cmp(got[path][1], want[path][1], shallow=False):
            problems.append('bytes of ' + path)
    print('\n'.join(problems))
    return 1 if problems else 0


if __name__ == '__main__':
    if sys.argv[1] == 'build':
        case(sys.argv[2], sys.argv[3])
    else:
        sys.exit(check(sys.argv[2]))
