# fish completion for tally-check
# Operands are paths to check as files, so files are offered where no option is.

complete -c tally-check -l files -r -F -d 'Append the paths of a list file to the Files list'
complete -c tally-check -l folders -r -F -d 'Append the paths of a list file to the Folders list'
complete -c tally-check -l add-folder -x -a '(__fish_complete_directories (commandline -ct))' -d 'Append a folder and every folder below it'
complete -c tally-check -l drop -r -F -d 'Take a path in as though dropped on the Files list'
complete -c tally-check -l exist -r -F -d 'Write the paths that exist to a file'
complete -c tally-check -l missing -r -F -d 'Write the paths that do not exist to a file'
complete -c tally-check -l unchecked -r -F -d 'Write the paths the file system could not tell about to a file'
complete -c tally-check -l lf -d 'List and result files end each path with LF'
complete -c tally-check -s 0 -l null -d 'List and result files are NUL-terminated'
complete -c tally-check -s C -l base -x -a '(__fish_complete_directories (commandline -ct))' -d 'Resolve relative paths of the lists and operands against a folder'
complete -c tally-check -s P -l no-dereference -d 'Check a symbolic link as itself, not its target'
complete -c tally-check -s j -l jobs -x -d 'How many file-system questions to keep in flight'
complete -c tally-check -s q -l quiet -d 'Print no summary, progress line or hints'
complete -c tally-check -s v -l verbose -d 'Add where in the run it failed to each error line'
complete -c tally-check -s h -l help -d 'Display the help and exit'
complete -c tally-check -l version -d 'Output version information and exit'
